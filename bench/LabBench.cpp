// zelv-lab under a lab's load: stations publishing their live state to a
// PostgreSQL results store, and browsers' event streams watching it.
//
//   lab_bench [--seconds N] [--db URL] [--stations S] [--clients C]
//             (default 60 s, a throwaway cluster, 20 stations, 50 streams)
//
// Each station (six units, a store connection and a thread of its own)
// publishes a changed state once a second, the stations staggered over the
// second as real ones at their limit of one write a second. Each client
// holds GET /events open on a raw socket. The state carries the moment it
// was written (unit 1's statusText, taken just before publishState), so every
// `event: station` a client receives gives the time from the store write to
// its arrival. Printed: its p50, p95, max and count (and how many were
// expected), publishState's own time, zelv-lab's CPU time as a share of one
// core over the window the stations write in (and, before it, with the
// streams open and nothing written), and its resident memory at the end.
// The goal: p95 at most 1 s, zelv-lab under 10 % of a core.
//
// Without --db it starts a cluster of its own with tests/results/pg_cluster.sh
// and stops it at the end; with --db the password comes from PGPASSFILE or
// ~/.pgpass, and the store's live state gains the bench's stations (their
// hosts are LAB-BENCH-NN). It starts zelv-lab itself and stops it at the end.
// Linux only (it reads zelv-lab's figures from /proc). To build and run:
//
//   BUILD_TARGETS="lab_bench" nice scripts/build.sh
//   build/bench/lab_bench                         # about 75 s in all
//   build/bench/lab_bench --clients 200           # zelv-lab's most streams
//
// zelv-lab's CPU share is counted in clock ticks (10 ms), so a window of a
// few seconds shows little below 1 %.
#include "core/results/LiveState.h"
#include "core/results/ResultsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

qint64 nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// What unit 1's statusText starts with; the write's time in µs follows.
constexpr char kStamp[] = "lab-bench@";

// The value at `share` (0..1) of sorted values, nearest rank.
double percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty())
        return 0;
    const auto rank = size_t(std::max(1.0, std::ceil(share * double(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}

void printSpread(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s p50 %7.1f ms   p95 %7.1f ms   max %7.1f ms   count %zu\n", what,
                percentile(ms, 0.5), percentile(ms, 0.95), ms.empty() ? 0.0 : ms.back(), ms.size());
}

// zelv-lab's CPU time, user and system, in seconds; negative when unknown.
double processCpuSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The fields after the command name (which may hold spaces) in brackets:
    // state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// zelv-lab's resident memory in MB; negative when unknown.
double residentMb(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Runs the event loop until `done` or the deadline; whether `done` came.
template <typename Done> bool waitFor(Done done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

StationLiveState stationState(int station, int beat) {
    StationLiveState state;
    state.host = QStringLiteral("LAB-BENCH-%1").arg(station + 1, 2, 10, QLatin1Char('0'));
    state.port = QStringLiteral("COM1");
    state.program = QStringLiteral("zelv");
    state.version = QStringLiteral("bench");
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    state.heartbeatAt = now;
    for (int number = 1; number <= 6; ++number) {
        UnitLiveState unit;
        unit.unit = number;
        unit.present = true;
        unit.running = number != 6;
        unit.statusCode = 3;
        unit.statusText = QStringLiteral("测定中");
        unit.phase = unit.running ? UnitLiveState::kPhaseTimed : QString();
        unit.runTotal = unit.running ? 3 : 0;
        unit.runDone = unit.running ? (beat + number) % 3 : 0;
        unit.lastFlowTime = 100.0f + float((beat * 7 + number) % 50) / 10.0f;
        unit.operatorName = QStringLiteral("bench");
        // One unit changes at each beat, in turn.
        unit.changedAt =
            (beat % 6) + 1 == number ? now : QStringLiteral("2026-01-01T00:00:00.000Z");
        state.units.push_back(unit);
    }
    return state;
}

// The stations: one thread and store connection each.
class Stations {
public:
    Stations(const StoreLocation& location, int count) : m_location(location), m_count(count) {}
    ~Stations() { stop(); }

    // Each station writes `beats` times, once a second from `start`, station i
    // at i/count of the second.
    void start(Clock::time_point start, int beats) {
        for (int i = 0; i < m_count; ++i)
            m_threads.emplace_back([this, i, start, beats] { publish(i, start, beats); });
    }
    void stop() {
        m_stopping = true;
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }
    bool running() const { return m_finished < int(m_threads.size()); }

    int writes() const { return m_writes; }
    int failures() const { return m_failures; }
    std::vector<double> writeMs() {
        const std::lock_guard lock(m_mutex);
        return m_writeMs;
    }

private:
    void publish(int station, Clock::time_point start, int beats) {
        const QString connectionError = openAndPublish(station, start, beats);
        if (!connectionError.isEmpty())
            std::fprintf(stderr, "station %d: %s\n", station + 1, qPrintable(connectionError));
        ++m_finished;
    }

    QString openAndPublish(int station, Clock::time_point start, int beats) {
        ResultsStore store;
        QString error;
        if (!store.open(m_location, &error))
            return error;
        const auto offset = std::chrono::microseconds(1'000'000LL * station / m_count);
        std::vector<double> writeMs;
        for (int beat = 0; beat < beats && !m_stopping; ++beat) {
            std::this_thread::sleep_until(start + offset + std::chrono::seconds(beat));
            StationLiveState state = stationState(station, beat);
            const qint64 written = nowUs();
            state.units[0].statusText = QString::fromLatin1(kStamp) + QString::number(written);
            if (store.publishState(state, &error)) {
                ++m_writes;
                writeMs.push_back(double(nowUs() - written) / 1000.0);
            } else {
                ++m_failures;
                std::fprintf(stderr, "station %d: %s\n", station + 1, qPrintable(error));
            }
        }
        const std::lock_guard lock(m_mutex);
        m_writeMs.insert(m_writeMs.end(), writeMs.begin(), writeMs.end());
        return {};
    }

    const StoreLocation m_location;
    const int m_count;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_finished{0};
    std::atomic<int> m_writes{0};
    std::atomic<int> m_failures{0};
    std::mutex m_mutex;
    std::vector<double> m_writeMs;
};

// The event-stream clients, all on one thread of their own.
class Clients : public QObject {
public:
    Clients(quint16 port, int count) : m_port(port), m_count(count) {}

    // On the clients' thread.
    void connectAll() {
        for (int i = 0; i < m_count; ++i) {
            auto client = std::make_unique<Client>();
            client->socket = new QTcpSocket(this);
            Client* c = client.get();
            connect(c->socket, &QTcpSocket::connected, this, [this, c] {
                c->socket->write(
                    "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                    "\r\nAccept: text/event-stream\r\n\r\n");
            });
            connect(c->socket, &QTcpSocket::readyRead, this, [this, c] { read(*c); });
            connect(c->socket, &QTcpSocket::disconnected, this, [this] {
                if (!m_closing)
                    ++m_dropped;
            });
            c->socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
            m_clients.push_back(std::move(client));
        }
    }
    void closeAll() {
        m_closing = true;
        for (const auto& client : m_clients)
            client->socket->abort();
    }

    int ready() const { return m_ready; }
    int dropped() const { return m_dropped; }
    int refused() const { return m_refused; }
    // While measuring: the latencies, in ms, are kept.
    void setMeasuring(bool measuring) { m_measuring = measuring; }
    std::vector<double> latencies() {
        const std::lock_guard lock(m_mutex);
        return m_latencyMs;
    }
    qint64 latencyCount() const { return m_latencyCount; }
    qint64 otherEvents() const { return m_otherEvents; }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        bool headerRead = false;
        bool ready = false;
    };

    void read(Client& client) {
        const qint64 arrived = nowUs();
        client.buffer += client.socket->readAll();
        if (!client.headerRead) {
            const qsizetype end = client.buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            client.headerRead = true;
            if (!client.buffer.startsWith("HTTP/1.1 200")) {
                ++m_refused;
                std::fprintf(stderr, "an event stream was refused: %s\n",
                             client.buffer.left(client.buffer.indexOf('\r')).constData());
                client.socket->abort();
                return;
            }
            client.buffer.remove(0, end + 4);
        }
        std::vector<double> latencies;
        qsizetype start = 0;
        for (qsizetype end; (end = client.buffer.indexOf("\n\n", start)) >= 0; start = end + 2) {
            const QByteArrayView block(client.buffer.constData() + start, end - start);
            QByteArrayView event;
            QByteArrayView data;
            for (qsizetype at = 0; at < block.size();) {
                qsizetype lineEnd = block.indexOf('\n', at);
                if (lineEnd < 0)
                    lineEnd = block.size();
                const QByteArrayView line = block.sliced(at, lineEnd - at);
                if (line.startsWith("event:"))
                    event = line.sliced(6).trimmed();
                else if (line.startsWith("data:"))
                    data = line.sliced(5).trimmed();
                at = lineEnd + 1;
            }
            if (event == "station") {
                const qsizetype stamp = data.indexOf(kStamp);
                if (stamp >= 0 && m_measuring) {
                    const QByteArrayView digits = data.sliced(stamp + qsizetype(sizeof kStamp) - 1);
                    const qsizetype length =
                        std::find_if(digits.begin(), digits.end(),
                                     [](char c) { return c < '0' || c > '9'; }) -
                        digits.begin();
                    const qint64 written = digits.first(length).toLongLong();
                    latencies.push_back(double(arrived - written) / 1000.0);
                }
            } else if (event == "stations") {
                if (!client.ready) {
                    client.ready = true;
                    ++m_ready;
                }
            } else if (!event.isEmpty() && event != "hello" && event != "store") {
                ++m_otherEvents;
            }
        }
        client.buffer.remove(0, start);
        if (!latencies.empty()) {
            const std::lock_guard lock(m_mutex);
            m_latencyMs.insert(m_latencyMs.end(), latencies.begin(), latencies.end());
            m_latencyCount = qint64(m_latencyMs.size());
        }
    }

    const quint16 m_port;
    const int m_count;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::atomic<int> m_ready{0};
    std::atomic<int> m_dropped{0};
    std::atomic<int> m_refused{0};
    std::atomic<qint64> m_otherEvents{0};
    std::atomic<bool> m_measuring{false};
    bool m_closing = false;
    std::atomic<qint64> m_latencyCount{0};
    std::mutex m_mutex;
    std::vector<double> m_latencyMs;
};

struct Options {
    int seconds = 60;
    int stations = 20;
    int clients = 50;
    QString storeUrl;
};

bool parse(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); i += 2) {
        const QString& name = args[i];
        if (i + 1 >= args.size())
            return false;
        const QString& value = args[i + 1];
        if (name == QLatin1String("--seconds"))
            o.seconds = std::max(1, value.toInt());
        else if (name == QLatin1String("--stations"))
            o.stations = std::max(1, value.toInt());
        else if (name == QLatin1String("--clients"))
            o.clients = std::max(1, value.toInt());
        else if (name == QLatin1String("--db"))
            o.storeUrl = value;
        else
            return false;
    }
    return true;
}

// The throwaway cluster, when the bench starts one.
class Cluster {
public:
    bool start(QString* url) {
        if (!m_dir.isValid())
            return false;
        if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ZELV_PG_CLUSTER_SCRIPT),
                                                       QStringLiteral("start"), m_dir.path()}) != 0)
            return false;
        m_started = true;
        QFile file(m_dir.filePath(QStringLiteral("url")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *url = QString::fromUtf8(file.readAll()).trimmed();
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("pgpass")).toLocal8Bit());
        return true;
    }
    ~Cluster() {
        if (m_started)
            QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ZELV_PG_CLUSTER_SCRIPT),
                                                       QStringLiteral("stop"), m_dir.path()});
    }

private:
    QTemporaryDir m_dir;
    bool m_started = false;
};

// zelv-lab, started and stopped by the bench.
class Lab {
public:
    bool start(const QString& storeUrl, int maxStreams) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_log += m_process.readAllStandardError();
            static const QRegularExpression url(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
            const QRegularExpressionMatch match = url.match(QString::fromUtf8(m_log));
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
        });
        m_process.start(QStringLiteral(ZELV_LAB_PATH),
                        {QStringLiteral("--db"), storeUrl, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--max-streams"),
                         QString::number(maxStreams)});
        if (!m_process.waitForStarted(10000))
            return false;
        return waitFor([this] { return m_port != 0 || m_process.state() != QProcess::Running; },
                       30000) &&
               m_port != 0;
    }
    ~Lab() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
    quint16 m_port = 0;
};

// zelv-lab's CPU share of one core over a stretch of wall time.
class CpuWindow {
public:
    explicit CpuWindow(qint64 pid)
        : m_pid(pid), m_cpu(processCpuSeconds(pid)), m_wall(Clock::now()) {}
    double share() const {
        const double wall = std::chrono::duration<double>(Clock::now() - m_wall).count();
        return (processCpuSeconds(m_pid) - m_cpu) / wall;
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - m_wall).count(); }

private:
    qint64 m_pid;
    double m_cpu;
    Clock::time_point m_wall;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: lab_bench [--seconds N] [--db URL] [--stations S] "
                             "[--clients C]\n");
        return 2;
    }

    Cluster cluster;
    if (o.storeUrl.isEmpty() && !cluster.start(&o.storeUrl)) {
        std::fprintf(stderr, "the throwaway PostgreSQL cluster did not start\n");
        return 1;
    }
    QString error;
    const std::optional<StoreLocation> location = StoreLocation::parse(o.storeUrl, &error);
    if (!location || !location->postgres) {
        std::fprintf(stderr, "%s\n",
                     location ? "the bench needs a PostgreSQL store" : qPrintable(error));
        return 1;
    }
    loadStoreDrivers(o.storeUrl);
    {
        // The schema, and every station known before zelv-lab starts.
        ResultsStore store;
        if (!store.open(*location, &error)) {
            std::fprintf(stderr, "the store: %s\n", qPrintable(error));
            return 1;
        }
        for (int i = 0; i < o.stations; ++i)
            if (!store.publishState(stationState(i, 0), &error)) {
                std::fprintf(stderr, "the store: %s\n", qPrintable(error));
                return 1;
            }
    }
    std::printf("store %s: %d stations of 6 units, %d event streams, %d s\n",
                qPrintable(location->text), o.stations, o.clients, o.seconds);

    Lab lab;
    if (!lab.start(o.storeUrl, o.clients + 10)) {
        std::fprintf(stderr, "zelv-lab did not start:\n%s\n", lab.log().constData());
        return 1;
    }
    std::printf("zelv-lab pid %lld on port %u\n", lab.pid(), unsigned(lab.port()));

    QThread clientThread;
    clientThread.setObjectName(QStringLiteral("clients"));
    auto* clients = new Clients(lab.port(), o.clients);
    clients->moveToThread(&clientThread);
    QObject::connect(&clientThread, &QThread::finished, clients, &QObject::deleteLater);
    clientThread.start();
    QMetaObject::invokeMethod(clients, &Clients::connectAll, Qt::QueuedConnection);
    const auto stopClients = [&] {
        QMetaObject::invokeMethod(clients, &Clients::closeAll, Qt::BlockingQueuedConnection);
    };
    if (!waitFor([&] { return clients->ready() + clients->refused() >= o.clients; }, 30000) ||
        clients->refused() > 0) {
        std::fprintf(stderr, "only %d of %d event streams opened\n", clients->ready(), o.clients);
        stopClients();
        clientThread.quit();
        clientThread.wait();
        return 1;
    }

    // zelv-lab with the streams open and nothing written.
    const CpuWindow idle(lab.pid());
    waitFor([] { return false; }, 5000);
    const double idleShare = idle.share();

    Stations stations(*location, o.stations);
    clients->setMeasuring(true);
    const CpuWindow busy(lab.pid());
    stations.start(Clock::now() + std::chrono::milliseconds(100), o.seconds);
    waitFor([&] { return !stations.running() || !lab.running(); }, (o.seconds + 30) * 1000);
    stations.stop();
    // The last writes' events on their way.
    const qint64 expected = qint64(stations.writes()) * o.clients;
    waitFor([&] { return clients->latencyCount() >= expected || !lab.running(); }, 3000);
    const double busyShare = busy.share();
    const double busySeconds = busy.seconds();
    clients->setMeasuring(false);
    const double resident = residentMb(lab.pid());

    stopClients();
    const int dropped = clients->dropped();
    const qint64 otherEvents = clients->otherEvents();
    const std::vector<double> latencies = clients->latencies();
    clientThread.quit(); // and the clients are deleted
    clientThread.wait();

    std::printf("writes %d (failed %d); station events received %zu of %lld expected; "
                "streams dropped by zelv-lab %d; other events %lld\n",
                stations.writes(), stations.failures(), latencies.size(), expected, dropped,
                otherEvents);
    printSpread("publishState", stations.writeMs());
    printSpread("store write -> client", latencies);
    std::printf("zelv-lab CPU %.1f %% of a core over %.1f s of writes (%.1f %% with the streams "
                "open and nothing written); resident %.1f MB at the end\n",
                busyShare * 100, busySeconds, idleShare * 100, resident);
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf("goal p95 <= 1000 ms: %s; goal CPU < 10 %%: %s\n",
                !sorted.empty() && percentile(sorted, 0.95) <= 1000 ? "met" : "MISSED",
                busyShare < 0.10 ? "met" : "MISSED");
    if (!lab.running())
        std::fprintf(stderr, "zelv-lab ended on its own:\n%s\n", lab.log().constData());
    return 0;
}
