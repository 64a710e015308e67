// Start-up of the station: the time from starting the process to the first
// PresenceQuery on the line, and the resident memory once the six units are
// up (the presence list has been confirmed, which needs all six registered).
// Runs the real program several times on a pseudo-terminal and prints the
// medians.
//
// Beside it, in turns within the same run so that both meet the same machine,
// a bare Qt program (startup_baseline: a main window, the port opened, the
// poll written) is started the same way; the ratio of the two medians is the
// station's own start-up cost, goal <= 1.2.
//
// Reply latency: the time from the presence list written on the line to the
// station's PresenceConfirm read back, less the 200 ms pause at which the
// channel cuts a block (the list is only handled once that pause has passed);
// goal: within 2 ms of the cut. It is measured twice, on the station as
// started by default and on one started with "--trace FILE", which must meet
// the same goal.
//
//   startup_bench [runs]      (default 7)
#include "Pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");

// VmRSS of a process in KiB, 0 when it cannot be read.
long residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The block cut of the station's channel: a pause of more than this ends a block.
constexpr double kBlockCutMs = 200.0;

// One program started in `dir` with the port on `pty`.
void prepare(QProcess& process, const QTemporaryDir& dir, const PtyPair& pty) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELV_COM1"), pty.slavePath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// Milliseconds from the start of `program` to the poll on the line; < 0 when
// none came.
double timeToPoll(QProcess& process, const QString& program, PtyPair& pty) {
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000) || pty.read(4, 20000) != kPoll)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// Milliseconds from the presence list written to the confirmation read back,
// less the block cut; < 0 when none came.
double replyAfterCut(PtyPair& pty) {
    // Give the station the rest of its start-up before the reply is timed.
    pty.readFor(300);
    QElapsedTimer reply;
    reply.start();
    pty.write(QByteArray::fromHex("FFF0010203040506"));
    QByteArray seen;
    while (!seen.contains(kConfirm) && reply.elapsed() < 20000)
        seen += pty.read(4, 100);
    if (!seen.contains(kConfirm))
        return -1;
    return double(reply.nsecsElapsed()) / 1e6 - kBlockCutMs;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString station = QStringLiteral(ZELV_STATION_PATH);
    const QString baseline = QStringLiteral(ZELV_BASELINE_PATH);

    std::vector<double> startMs;
    std::vector<double> baselineMs;
    std::vector<double> replyMs;
    std::vector<double> tracedReplyMs;
    std::vector<long> rssKiB;
    for (int run = 0; run < runs; ++run) {
        {
            QTemporaryDir dir;
            PtyPair pty;
            QProcess process;
            prepare(process, dir, pty);
            baselineMs.push_back(timeToPoll(process, baseline, pty));
            process.terminate();
            process.waitForFinished(10000);
            if (baselineMs.back() < 0) {
                std::fprintf(stderr, "run %d: no PresenceQuery from the bare program\n", run + 1);
                return 1;
            }
        }
        QTemporaryDir dir;
        PtyPair pty;
        // A copy of the program, so its tube file lands in the temporary folder.
        const QString program = dir.filePath(QStringLiteral("zelv"));
        QFile::copy(station, program);
        QProcess process;
        prepare(process, dir, pty);
        startMs.push_back(timeToPoll(process, program, pty));
        if (startMs.back() < 0) {
            std::fprintf(stderr, "run %d: no PresenceQuery from the station\n", run + 1);
            return 1;
        }
        replyMs.push_back(replyAfterCut(pty));
        if (replyMs.back() < 0) {
            std::fprintf(stderr, "run %d: the presence list was not confirmed\n", run + 1);
            return 1;
        }
        rssKiB.push_back(residentKiB(process.processId()));
        process.terminate();
        process.waitForFinished(10000);

        // The same station tracing every block to a file.
        {
            PtyPair tracedPty;
            QProcess traced;
            prepare(traced, dir, tracedPty);
            traced.start(program,
                         {QStringLiteral("--trace"), dir.filePath(QStringLiteral("line.trace"))});
            if (!traced.waitForStarted(10000) || tracedPty.read(4, 20000) != kPoll) {
                std::fprintf(stderr, "run %d: no PresenceQuery from the tracing station\n",
                             run + 1);
                return 1;
            }
            tracedReplyMs.push_back(replyAfterCut(tracedPty));
            traced.terminate();
            traced.waitForFinished(10000);
            if (tracedReplyMs.back() < 0) {
                std::fprintf(stderr, "run %d: the tracing station did not confirm\n", run + 1);
                return 1;
            }
        }
        std::printf("run %d: first poll after %.1f ms (bare Qt program %.1f ms), confirmation "
                    "%.1f ms after the cut (%.1f ms with --trace), %ld KiB resident\n",
                    run + 1, startMs.back(), baselineMs.back(), replyMs.back(),
                    tracedReplyMs.back(), rssKiB.back());
    }
    const double ratio = median(startMs) / median(baselineMs);
    std::printf("median of %d runs: first PresenceQuery after %.1f ms; %ld KiB resident with six "
                "units up\n",
                runs, median(startMs), median(rssKiB));
    std::printf("bare Qt main window opening the port and polling: %.1f ms; station / bare = %.2f "
                "(goal <= 1.2)\n",
                median(baselineMs), ratio);
    std::printf("PresenceConfirm %.1f ms after the %.0f ms block cut (goal <= 2 ms)\n",
                median(replyMs), kBlockCutMs);
    std::printf("PresenceConfirm with --trace FILE %.1f ms after the cut (goal <= 2 ms)\n",
                median(tracedReplyMs));
    return 0;
}
