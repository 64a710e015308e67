// Start-up of the station: the time from starting the process to the first
// PresenceQuery on the line, and the resident memory once the six units are
// up (the presence list has been confirmed, which needs all six registered).
// Runs the real program several times on a pseudo-terminal and prints the
// medians.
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
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString station = QStringLiteral(ZELV_STATION_PATH);

    std::vector<double> startMs;
    std::vector<long> rssKiB;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        PtyPair pty;
        // A copy of the program, so its tube file lands in the temporary folder.
        const QString program = dir.filePath(QStringLiteral("zelv"));
        QFile::copy(station, program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELV_COM1"), pty.SlavePath());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        if (!process.waitForStarted(10000) || pty.Read(4, 20000) != kPoll) {
            std::fprintf(stderr, "run %d: no PresenceQuery from the station\n", run + 1);
            return 1;
        }
        startMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        pty.Write(QByteArray::fromHex("FFF0010203040506"));
        QByteArray seen;
        QElapsedTimer wait;
        wait.start();
        while (!seen.contains(kConfirm) && wait.elapsed() < 20000)
            seen += pty.Read(4, 100);
        if (!seen.contains(kConfirm)) {
            std::fprintf(stderr, "run %d: the presence list was not confirmed\n", run + 1);
            return 1;
        }
        rssKiB.push_back(residentKiB(process.processId()));
        process.terminate();
        process.waitForFinished(10000);
        std::printf("run %d: first poll after %.1f ms, %ld KiB resident\n", run + 1, startMs.back(),
                    rssKiB.back());
    }
    std::printf("median of %d runs: first PresenceQuery after %.1f ms; %ld KiB resident with six "
                "units up\n",
                runs, median(startMs), median(rssKiB));
    return 0;
}
