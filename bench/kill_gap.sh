#!/usr/bin/env bash
# How many results a kill -9 loses between a report block and the outbox.
#
# Runs zelv-run with six sample units against qdv2-sim, RUNS times in one
# folder (one SQLite store, one outbox, one report file a day), and kills
# KILLS of them with SIGKILL at a random moment of the run. Then every
# report block written is looked for among the recorded results, in the
# store or still in the outbox: the difference is what a kill lost.
#
#   BUILD_DIR=build RUNS=70 KILLS=36 SPEED=3000 bench/kill_gap.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
runs=${RUNS:-70}
kills=${KILLS:-36}
speed=${SPEED:-3000}

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A profile of its own: no store or LIMS folder of the user's is used.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset ZELV_RESULTS_DB
mkdir -p "$HOME" "$work/lab"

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

killed=0
for ((i = 1; i < runs; ++i)); do
  if ((killed < kills)); then
    # zelv-run itself, not a shell around it, is what the kill must hit.
    "$build/tools/zelv-run" --device "$work/line" --timeout 120 "${units[@]}" >/dev/null 2>&1 &
    pid=$!
    # Anywhere in the run, the results' end included.
    sleep "$(awk -v d="$duration" -v r="$RANDOM" 'BEGIN { printf "%.3f", d * 1.1 * r / 32767 }')"
    kill -9 "$pid" 2>/dev/null && killed=$((killed + 1)) || true
    wait "$pid" 2>/dev/null || true
    # The simulator keeps testing units nobody stopped; a pause of its own
    # lets it take the next start as a new test.
    sleep 4.5
  else
    run_once || true
  fi
done

python3 - "$work/lab" "$killed" "$runs" <<'PY'
import glob, json, sqlite3, sys, csv, os
lab, killed, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
blocks = 0
for path in glob.glob(os.path.join(lab, "*.txt")):
    blocks += open(path, "rb").read().decode("gbk").count("测定时间")
rows = 0
store = sqlite3.connect(os.path.join(lab, "zelv-results.sqlite"))
rows += store.execute("SELECT COUNT(*) FROM runs WHERE end_reason = 'result' AND report_file <> ''").fetchone()[0]
outbox = sqlite3.connect(os.path.join(lab, "zelv-results-outbox.sqlite"))
for (text,) in outbox.execute("SELECT run FROM outbox"):
    run = json.loads(text)
    if run.get("end_reason") == "result" and run.get("report_file"):
        rows += 1
print(f"{runs} runs, {killed} killed: {blocks} report blocks, {rows} recorded results, "
      f"{blocks - rows} lost")
PY
