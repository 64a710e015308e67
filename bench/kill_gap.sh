#!/usr/bin/env bash
# What a kill -9 costs the results: lost or duplicated between the report
# file and the results store.
#
# Runs zelv-run with six sample units against qdv2-sim, RUNS times in one
# folder (one store, one outbox, one report file a day). Every other run is
# killed with SIGKILL: half of those at a chosen instant after a report block
# appears (0, 10, 20, ... 200 ms after the file grew), half at a random
# moment of the run. A last run ends the series (it also finishes what the
# last kill left). Then every report block is matched with the recorded
# results, in the store or still in the outbox, by unit, report minute and
# flow times: a block without a result is lost, a block or a result twice
# is duplicated.
#
#   BUILD_DIR=build RUNS=60 SPEED=3000 STORE=sqlite bench/kill_gap.sh
#   STORE=postgres bench/kill_gap.sh    # a throwaway PostgreSQL cluster
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(realpath "${BUILD_DIR:-build}")
runs=${RUNS:-60}
speed=${SPEED:-3000}
store=${STORE:-sqlite}

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ "$store" = postgres ] && tests/results/pg_cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# A profile of its own: no store or LIMS folder of the user's is used.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset ZELV_RESULTS_DB ZELV_TEST_KILL_AT
mkdir -p "$HOME" "$work/lab"
if [ "$store" = postgres ]; then
  # The cluster's server runs as the postgres user, which must reach its folder.
  chmod 755 "$work"
  tests/results/pg_cluster.sh start "$work/pg" >/dev/null
  export PGPASSFILE=$work/pg/pgpass
  export ZELV_RESULTS_DB=$(sed 's|/postgres$|/zelv_kill|' "$work/pg/url")
  psql "$(cat "$work/pg/url")" -qc 'CREATE DATABASE zelv_kill' >/dev/null
fi

"$build/sim/qdv2-sim" --link "$work/line" --speed "$speed" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/line" ] && break; sleep 0.05; done

units=()
for n in 1 2 3 4 5 6; do units+=("$n:tube=$((n + 10)),sample=$n,blank=100,weight=0.125"); done
run_once() { "$build/tools/zelv-run" --device "$work/line" --timeout 120 "${units[@]}" >/dev/null 2>&1; }

# One whole run first, to know how long a run lasts.
cd "$work/lab"
start=$(date +%s.%N)
run_once || true
duration=$(echo "$(date +%s.%N) - $start" | bc)
echo "a six-unit run takes ${duration} s at speed ${speed}"

# Kills zelv-run (pid $1) $2 ms after the day's report file next grows.
kill_after_block() {
  python3 - "$1" "$2" <<'PY'
import glob, os, signal, sys, time
pid, delay = int(sys.argv[1]), int(sys.argv[2]) / 1000.0
def size():
    return sum(os.path.getsize(p) for p in glob.glob("*.txt"))
before, deadline = size(), time.time() + 120
while size() == before and time.time() < deadline:
    time.sleep(0.0005)
time.sleep(delay)
try:
    os.kill(pid, signal.SIGKILL)
except ProcessLookupError:
    pass
PY
}

after_block=0 random_kills=0 delay=0
for ((i = 1; i < runs; ++i)); do
  "$build/tools/zelv-run" --device "$work/line" --timeout 120 "${units[@]}" >/dev/null 2>&1 &
  pid=$!
  if ((i % 4 == 1)); then
    kill_after_block "$pid" "$delay"
    delay=$(((delay + 10) % 210))
    after_block=$((after_block + 1))
  elif ((i % 4 == 3)); then
    sleep "$(awk -v d="$duration" -v r="$RANDOM" 'BEGIN { printf "%.3f", d * 1.1 * r / 32767 }')"
    kill -9 "$pid" 2>/dev/null || true
    random_kills=$((random_kills + 1))
  fi
  wait "$pid" 2>/dev/null || true
  # The simulator keeps testing units nobody stopped; a pause of its own
  # lets it take the next start as a new test.
  sleep 4.5
done
run_once || true

python3 - "$work/lab" "$runs" "$after_block" "$random_kills" "$store" "${ZELV_RESULTS_DB:-}" <<'PY'
import collections, glob, json, os, re, sqlite3, subprocess, sys
lab, runs, after_block, random_kills, store, url = sys.argv[1:7]
def key(unit, minute, times):
    return (int(unit), minute, tuple("%.2f" % t for t in times))
blocks = collections.Counter()
for path in glob.glob(os.path.join(lab, "*.txt")):
    text = open(path, "rb").read().decode("gbk")
    for block in text.split("\r\n\r\n\r\n"):
        m = re.search(r"测定时间: (\S+ \S+)\r\n\s+通道号\s*: COM\d+-\s*(\d+)单元", block)
        if not m:
            continue
        times = [float(t) for t in re.findall(r"\d+------\s+([\d.]+)s", block)]
        blocks[(int(m.group(2)), m.group(1), tuple("%.2f" % t for t in times))] += 1
recorded = collections.Counter()
def take(run):
    if run.get("end_reason") == "result" and run.get("report_file"):
        recorded[key(run["unit"], run["report_minute"], run["times"])] += 1
if store == "postgres":
    out = subprocess.run(["psql", url, "-Atc",
                          "SELECT row_to_json(r) FROM (SELECT unit, report_minute, end_reason, "
                          "report_file, array_remove(ARRAY[t1,t2,t3,t4,t5], NULL) AS times "
                          "FROM runs) r"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        take(json.loads(line))
else:
    db = sqlite3.connect(os.path.join(lab, "zelv-results.sqlite"))
    for row in db.execute("SELECT unit, report_minute, end_reason, report_file, t1, t2, t3, t4, t5 FROM runs"):
        take({"unit": row[0], "report_minute": row[1], "end_reason": row[2], "report_file": row[3],
              "times": [t for t in row[4:] if t is not None]})
outbox = sqlite3.connect(os.path.join(lab, "zelv-results-outbox.sqlite"))
waiting = 0
for (text,) in outbox.execute("SELECT run FROM outbox"):
    run = json.loads(text)
    run["times"] = [run[f"t{i}"] for i in range(1, 6) if run.get(f"t{i}") is not None]
    take(run)
    waiting += 1
lost = sum(1 for k in blocks if k not in recorded)
unreported = sum(1 for k in recorded if k not in blocks)
duplicated = sum(n - 1 for n in blocks.values() if n > 1) + sum(n - 1 for n in recorded.values() if n > 1)
for k, n in list(blocks.items()) + list(recorded.items()):
    if n > 1:
        print("twice:", k, "blocks", blocks.get(k, 0), "results", recorded.get(k, 0))
print(f"{store}: {runs} runs, {after_block} killed 0-200 ms after a block, {random_kills} at random: "
      f"{sum(blocks.values())} report blocks, {sum(recorded.values())} recorded results "
      f"({waiting} still in the outbox), {lost} lost, {unreported} without a block, {duplicated} duplicated")
PY
