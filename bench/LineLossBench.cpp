// A lost line and a request to end, on the real program: the time from the
// device reappearing under the station's port name to the PresenceQuery on
// it (the station tries every 2 s, so up to about 2 s), and the time from
// SIGTERM to the program's exit while the box telling of the lost line is
// still open (to be well under a second). Runs the program several times on
// pseudo-terminals and prints the medians.
//
//   line_loss_bench [runs]      (default 5)
#include "Pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");
const QByteArray kAllPresent = QByteArray::fromHex("FFF0010203040506");

bool pointLink(const QString& link, const QString& target) {
    QFile::remove(link);
    return QFile::link(target, link);
}

bool waitForError(QProcess& process, const QByteArray& text, QByteArray& seen, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
    }
    return seen.contains(text);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString station = QStringLiteral(ZELV_STATION_PATH);

    std::vector<double> reconnectMs;
    std::vector<double> exitMs;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        auto first = std::make_unique<PtyPair>();
        const QString line = dir.filePath(QStringLiteral("line"));
        pointLink(line, first->slavePath());
        const QString program = dir.filePath(QStringLiteral("zelv"));
        QFile::copy(station, program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELV_COM1"), line);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("zelv.supervisor.debug=true"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program, {});
        if (!process.waitForStarted(10000) || first->read(4, 20000) != kPoll) {
            std::fprintf(stderr, "run %d: no PresenceQuery from the station\n", run + 1);
            return 1;
        }
        first->write(kAllPresent);
        if (first->read(4, 5000) != kConfirm) {
            std::fprintf(stderr, "run %d: the presence list was not confirmed\n", run + 1);
            return 1;
        }

        // The adapter is pulled; once the station has noticed, it comes back.
        QByteArray seen;
        first->hangUp();
        if (!waitForError(process, "reopening", seen, 5000)) {
            std::fprintf(stderr, "run %d: the station did not notice the hang-up\n", run + 1);
            return 1;
        }
        PtyPair again;
        pointLink(line, again.slavePath());
        QElapsedTimer clock;
        clock.start();
        if (again.read(4, 10000) != kPoll) {
            std::fprintf(stderr, "run %d: no PresenceQuery on the device that came back\n",
                         run + 1);
            return 1;
        }
        reconnectMs.push_back(double(clock.nsecsElapsed()) / 1e6);

        // The box telling of the lost line is still open: nobody pressed OK.
        clock.restart();
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) {
            std::fprintf(stderr, "run %d: the station did not end on SIGTERM\n", run + 1);
            return 1;
        }
        exitMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        std::printf("run %d: PresenceQuery %.1f ms after the device came back; exit %.1f ms "
                    "after SIGTERM (exit code %d)\n",
                    run + 1, reconnectMs.back(), exitMs.back(), process.exitCode());
    }
    std::printf("median of %d runs: PresenceQuery %.1f ms after the device came back; exit %.1f "
                "ms after SIGTERM with the box open\n",
                runs, median(reconnectMs), median(exitMs));
    return 0;
}
