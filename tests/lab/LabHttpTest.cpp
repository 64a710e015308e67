// zelv-lab as a browser or a script meets it: a process on a free port,
// asked over real sockets, over a real store (SQLite and the test
// PostgreSQL).
#include "core/results/LiveState.h"
#include "core/results/ResultsStore.h"
#include "results/TcpRelay.h"
#include "results/TestStores.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A default-made Answer, with status 0 and nothing else, stands for no answer at all. No HTTP
// status is 0, so a test comparing with 200 or 404 fails on it too.
struct Answer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Reads one answer from `socket`: its head, then Content-Length bytes (or
// none for HEAD), or everything until the server closes.
Answer readAnswer(QTcpSocket& socket, bool head = false, int ms = 15000) {
    // One deadline covers the whole answer, so a server that sends a few bytes at a time cannot
    // stretch the wait beyond `ms`.
    QDeadlineTimer deadline(ms);
    QByteArray bytes;
    qsizetype headEnd = -1;
    Answer answer;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        // The head is parsed once, on the first turn after its closing empty line has arrived.
        // Until then headEnd stays -1 and the loop just reads more.
        if (headEnd < 0 && (headEnd = bytes.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = bytes.first(headEnd).split('\n');
            // In "HTTP/1.1 404 Not Found" the second word gives 404. value() yields an empty
            // default where a part is missing, so a garbled first line gives 0 instead of an
            // assertion.
            answer.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines without a name before the colon are skipped. The split was at '\n', so
                // trimming the value also takes off the '\r' left at its end. A repeated header
                // keeps its last value.
                if (colon > 0)
                    answer.headers.insert(lines[i].first(colon).trimmed().toLower(),
                                          lines[i].sliced(colon + 1).trimmed());
            }
            // A length of -1 means none was announced, and the loop then runs until the server
            // closes or time is up. For HEAD the announced length describes a body that is not
            // sent, so waiting for it would use up the deadline.
            length = head ? 0 : answer.headers.value("content-length", "-1").toLongLong();
        }
        // The 4 is the empty line itself: with headEnd at 100 and a length of 20 the answer is
        // complete at 124 bytes.
        if (headEnd >= 0 && length >= 0 && bytes.size() - headEnd - 4 >= length)
            break;
        // Bytes already buffered must be taken without waiting, since waitForReadyRead() returns
        // for new data only. It also returns false when the server closes, which is the normal end
        // of an answer without a length.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        bytes += socket.readAll();
    }
    // The body is whatever followed the head, not cut to Content-Length, so bytes sent after a
    // HEAD answer would show up here if they came with it. After a timeout it may be shorter than
    // announced.
    if (headEnd >= 0)
        answer.body = bytes.sliced(headEnd + 4);
    return answer;
}

// Runs one server process for the lifetime of the object. The constructor returns once the port is
// known or start-up has failed, so a test checks port() before it asks anything. Every request
// goes over a connection of its own.
class Lab {
public:
    explicit Lab(const QString& store, const QStringList& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh configuration directory keeps the settings of whoever runs the tests from
        // changing the outcome. The rest of the environment is inherited.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        // waitForReadyRead() watches the current read channel alone. Without this the loop below
        // would wait for standard output while the port is announced on standard error.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(QStringLiteral(ZELV_LAB_PATH),
                        QStringList{QStringLiteral("--db"), store, QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0")} +
                            more);
        // It says where it answers once it listens.
        static const QRegularExpression serving(QStringLiteral("on https?://127.0.0.1:(\\d+)/"));
        // The wait ends at the port, after 20 s, or as soon as the process exits, because
        // waitForReadyRead() then returns false. In the last two cases m_port stays 0.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_port == 0 &&
               m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_err += m_process.readAllStandardError();
            const auto match = serving.match(QString::fromUtf8(m_err));
            if (match.hasMatch())
                m_port = quint16(match.captured(1).toUInt());
        }
    }
    ~Lab() {
        // The process is asked to end first and killed only after 5 s. The last wait lets it be
        // gone before m_process and the temporary directory are destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }
    // Gives the start-up text together with what has been written since, for the message of a
    // failed assertion.
    QByteArray errors() { return m_err + m_process.readAllStandardError(); }

    // Sends `request` byte for byte, so a test can send methods and paths that an HTTP client
    // would refuse or tidy up. `head` must be true for a HEAD request, see readAnswer().
    Answer ask(const QByteArray& request, bool head = false) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(5000))
            return {};
        // write() only queues the bytes; they go out while readAnswer() waits. A server can
        // therefore answer a large request before all of it has been sent.
        socket.write(request);
        return readAnswer(socket, head);
    }
    // `headers` holds whole lines, each ending in "\r\n", because the empty line that closes the
    // head is added right after them. `target` is not encoded or normalised, so "/../x" reaches
    // the server as written.
    Answer get(const QByteArray& target, const QByteArray& headers = {}) {
        return ask("GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    // A status other than 200 is recorded as a failure but does not stop the test. A body that is
    // no JSON gives a null document, whose array() and object() are empty.
    QJsonDocument json(const QByteArray& target, const QByteArray& headers = {}) {
        const Answer answer = get(target, headers);
        EXPECT_EQ(answer.status, 200) << target.constData() << " " << answer.body.constData();
        return QJsonDocument::fromJson(answer.body);
    }

private:
    // Declared before m_process and so destroyed after it: the directory outlives the process that
    // uses it.
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_err;
    quint16 m_port = 0;
};

// An event stream: the events as they come.
class Stream {
public:
    // Only sends the request. The head and the events are read by next(), so a refused connection
    // shows as an empty object there.
    explicit Stream(quint16 port) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(5000);
        m_socket.write("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // The data of the next event called `name` that `accept` takes, within
    // `ms`; an empty object when none came.
    QJsonObject next(const QByteArray& name, int ms,
                     const std::function<bool(const QJsonObject&)>& accept = {}) {
        // Events that do not match are dropped, not kept for later. Calls must therefore follow
        // the order in which the test expects the events, and one call cannot find what an earlier
        // call passed over.
        QDeadlineTimer deadline(ms);
        for (;;) {
            qsizetype end;
            // What is already buffered is used up before the socket is waited on, since one read
            // can bring several events. An event ends at "\n\n"; one that is still incomplete
            // stays in m_buffer for the next read.
            while ((end = m_buffer.indexOf("\n\n")) >= 0) {
                const QByteArray block = m_buffer.first(end);
                m_buffer.remove(0, end + 2);
                if (m_buffer.startsWith("HTTP/1.1"))
                    continue;
                QByteArray event, data;
                for (const QByteArray& line : block.split('\n')) {
                    // The numbers 7 and 6 are the lengths of "event: " and "data: ". With several
                    // data lines in one event the last one counts.
                    if (line.startsWith("event: "))
                        event = line.mid(7);
                    else if (line.startsWith("data: "))
                        data = line.mid(6);
                }
                // Data that is not a JSON object becomes an empty object, which a caller cannot
                // tell from a timeout. The tests wait for events that carry fields.
                const QJsonObject object = QJsonDocument::fromJson(data).object();
                if (event == name && (!accept || accept(object)))
                    return object;
            }
            // The wait is at least 1 ms and never negative, as a negative timeout would mean
            // waiting without end.
            if (deadline.hasExpired() ||
                !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return {};
            m_buffer += m_socket.readAll();
            // The head of the answer ends with an empty line of its own.
            if (const qsizetype head = m_buffer.indexOf("\r\n\r\n"); head >= 0 && !m_headRead) {
                m_head = m_buffer.first(head);
                m_buffer.remove(0, head + 4);
                m_headRead = true;
            }
        }
    }
    // Empty until a call of next() has read the head.
    const QByteArray& head() const { return m_head; }
    bool open() { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_head;
    bool m_headRead = false;
};

// A run with one failed check, for the `failed=1` filter and the failed_checks list. The id is
// replaced because everything else starts from the same first run, and append() accepts no id
// twice.
RunRecord failedRun(const QString& id) {
    RunRecord r = resultRun(QStringLiteral("lab"), 1);
    r.runId = id;
    r.sample = QStringLiteral("00000012");
    r.result = 0.6543f;
    r.average = 120.5f;
    r.checks = {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("±0.20 s")}};
    return r;
}

// Insists on Added, so a run the store already knows counts as a failure. The assertion leaves
// this helper only; the calling test goes on.
void append(ResultsStore& store, RunRecord run) {
    QString error;
    ASSERT_EQ(store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
}

// A station with a single unit, number 2, in the first of three runs. The heartbeat is the current
// time, which the test needs for the station to be served as online.
StationLiveState runningStation(const QString& host) {
    StationLiveState station;
    station.host = host;
    station.port = QStringLiteral("COM1");
    station.program = QStringLiteral("zelv-run");
    station.version = QStringLiteral("test");
    station.heartbeatAt = utcNowText();
    UnitLiveState unit;
    unit.unit = 2;
    unit.present = true;
    unit.running = true;
    unit.phase = UnitLiveState::kPhaseTimed;
    unit.runDone = 1;
    unit.runTotal = 3;
    unit.lastFlowTime = 121.5f;
    unit.changedAt = station.heartbeatAt;
    station.units.push_back(unit);
    return station;
}
} // namespace

// Runs each test once per kind of store. The test writes through m_store while zelv-lab opens the
// same store by its URL, so what it serves has passed between two processes.
class LabOnStore : public StoreTest {};

TEST_P(LabOnStore, ServesRunsAsZelvResultsExportsThem) {
    // The second of three runs is the failed one, so a filter that returns the first or the last
    // run would be noticed.
    for (int n = 1; n <= 3; ++n)
        append(m_store,
               n == 2 ? failedRun(QStringLiteral("lab-2")) : resultRun(QStringLiteral("lab"), n));
    Lab lab(m_test->url());
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();

    // The export of the other program is the yardstick: both must give the same JSON, field for
    // field.
    QProcess results;
    results.start(QStringLiteral(ZELV_RESULTS_PATH),
                  {QStringLiteral("--db"), m_test->url(), QStringLiteral("export"),
                   QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_TRUE(results.waitForFinished(30000));
    QJsonArray exported;
    for (const QByteArray& line : results.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            exported.prepend(QJsonDocument::fromJson(line).object()); // newest first
    const QJsonArray served = lab.json("/api/runs").array();
    EXPECT_EQ(served, exported);
    ASSERT_EQ(served.size(), 3);

    const QJsonArray failed = lab.json("/api/runs?failed=1").array();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][QStringLiteral("run_id")], QStringLiteral("lab-2"));
    EXPECT_FALSE(failed[0][QStringLiteral("checks")][0][QStringLiteral("ok")].toBool());
    EXPECT_EQ(lab.json("/api/runs?unit=3&limit=5").array().size(), 1);
    // Index 1 is the middle one of the three, "lab-2".
    EXPECT_EQ(lab.json("/api/runs/lab-2").object(), exported[1].toObject());
    EXPECT_EQ(lab.get("/api/runs/none").status, 404);

    // The same QProcess can start again because the first export has finished. Without a format
    // the export is CSV, and the server's file must equal it byte for byte.
    results.start(QStringLiteral(ZELV_RESULTS_PATH),
                  {QStringLiteral("--db"), m_test->url(), QStringLiteral("export")});
    ASSERT_TRUE(results.waitForFinished(30000));
    const Answer csv = lab.get("/api/runs.csv");
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.headers.value("content-type"), "text/csv; charset=utf-8");
    EXPECT_EQ(csv.body, results.readAllStandardOutput());

    // The result chart is asked for with a prefix because it is refused with 400 without one.
    for (const QByteArray& chart :
         {QByteArray("/charts/blank.svg"), QByteArray("/charts/spread.svg"),
          QByteArray("/charts/result.svg?prefix=0000")}) {
        const Answer svg = lab.get(chart);
        EXPECT_EQ(svg.status, 200) << chart.constData() << svg.body.constData();
        EXPECT_EQ(svg.headers.value("content-type"), "image/svg+xml");
        EXPECT_TRUE(svg.body.contains("<svg")) << chart.constData();
    }
}

TEST_P(LabOnStore, StreamsStationsAndResultsAsTheyChange) {
    Lab lab(m_test->url());
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();
    Stream stream(lab.port());
    // Waiting for the greeting makes sure the stream is established before anything is published.
    // It also reads the head that the next check looks at.
    EXPECT_FALSE(stream.next("hello", 10000).isEmpty());
    EXPECT_TRUE(stream.head().contains("Content-Type: text/event-stream"))
        << stream.head().constData();

    // The first change may come before zelv-lab listens: it is read with
    // the whole table. The next comes on its own (PostgreSQL's NOTIFY) or
    // with the next look (SQLite).
    const auto unitDone = [](const QJsonObject& station, int done) {
        // Index 1 is unit 2, as the served list starts with unit 1. A missing host or unit gives
        // an undefined value, so the test is false and nothing breaks.
        return station[QStringLiteral("host")] == QStringLiteral("pc-1") &&
               station[QStringLiteral("units")][1][QStringLiteral("runDone")].toInt() == done;
    };
    const auto inStations = [&](int done) {
        // `done` is copied because the returned function is used after this call has ended.
        return [&, done](const QJsonObject& all) {
            const QJsonArray stations = all[QStringLiteral("stations")].toArray();
            return !stations.isEmpty() && unitDone(stations[0].toObject(), done);
        };
    };
    StationLiveState published = runningStation(QStringLiteral("pc-1"));
    QString error;
    ASSERT_TRUE(m_store.publishState(published, &error)) << error.toStdString();
    // The first state must have been seen before it is changed; otherwise the stream might show
    // just the second one and this wait would fail.
    ASSERT_FALSE(stream.next("stations", 10000, inStations(1)).isEmpty());
    published.units[0].runDone = 2;
    published.heartbeatAt = utcNowText();
    ASSERT_TRUE(m_store.publishState(published, &error)) << error.toStdString();
    // The two stores announce a change in different shapes: PostgreSQL brings a "station" event
    // with the one station, SQLite a "stations" event with the whole list. Hence the different
    // predicates.
    const QJsonObject station =
        m_test->postgres()
            ? stream.next("station", 5000, [&](const QJsonObject& one) { return unitDone(one, 2); })
            : stream.next("stations", 5000, inStations(2));
    ASSERT_FALSE(station.isEmpty());

    const QJsonObject all = lab.json("/api/stations").object();
    const QJsonObject first = all[QStringLiteral("stations")][0].toObject();
    EXPECT_TRUE(first[QStringLiteral("online")].toBool());
    const QJsonObject unit = first[QStringLiteral("units")][1].toObject();
    EXPECT_EQ(unit[QStringLiteral("phase")], QStringLiteral("timed"));
    EXPECT_EQ(unit[QStringLiteral("runDone")], 2);
    EXPECT_EQ(unit[QStringLiteral("runTotal")], 3);
    // The station published one unit, yet six are served: the list is filled up, which is why unit
    // 2 is found at index 1.
    EXPECT_EQ(first[QStringLiteral("units")].toArray().size(), 6);
    EXPECT_TRUE(all[QStringLiteral("store")][QStringLiteral("reachable")].toBool());

    RunRecord run = failedRun(QStringLiteral("lab-9"));
    // Host and unit must be those of the published station, as they decide which unit's lastResult
    // the run becomes.
    run.host = QStringLiteral("pc-1");
    run.unit = 2;
    append(m_store, run);
    // The event is awaited first, so the request after it finds the new run already taken in.
    EXPECT_FALSE(stream.next("results", 5000).isEmpty());
    const QJsonObject again = lab.json("/api/stations").object();
    EXPECT_EQ(again[QStringLiteral("stations")][0][QStringLiteral("units")][1]
                   [QStringLiteral("lastResult")][QStringLiteral("failed_checks")],
              QJsonArray{QStringLiteral("repeatability")});
}

// The names are the store kinds; "postgres" is also what TestStore is given directly in the last
// test.
INSTANTIATE_TEST_SUITE_P(Stores, LabOnStore, ::testing::Values("sqlite", "postgres"));

// Every test gets its own server over a new SQLite file. m_dir comes before m_lab because the path
// is built from it and it must outlive the process. A failed assertion in SetUp() keeps the test
// body from running.
class LabRefuses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_lab.port(), 0) << m_lab.errors().constData(); }
    QTemporaryDir m_dir;
    Lab m_lab{m_dir.filePath(QStringLiteral("store.sqlite"))};
};

TEST_F(LabRefuses, EveryMethodButGetAndHead) {
    // The list ends with an invented method: whatever is not GET or HEAD gets 405, and Allow names
    // the two that work. The body is the 2 bytes that Content-Length announces.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "BREW"}) {
        const Answer answer = m_lab.ask(
            QByteArray(method) + " /api/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
        EXPECT_EQ(answer.status, 405) << method;
        EXPECT_EQ(answer.headers.value("allow"), "GET, HEAD") << method;
    }
    // Content-Length is still that of the page, while no body may follow.
    const Answer head = m_lab.ask("HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", true);
    EXPECT_EQ(head.status, 200);
    EXPECT_GT(head.headers.value("content-length").toInt(), 0);
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(LabRefuses, MalformedQueriesUnknownFiltersAndPaths) {
    // 400 is for a request that is malformed, 404 for a well-formed path that leads nowhere. Units
    // end at 6, so 7 is refused; 30 February has the form of a date but does not exist; %FF is not
    // valid UTF-8. Dot segments are refused plain or encoded (%2e is a dot, %2F a slash, %5c a
    // backslash), even where they would stay inside, as in "/api/../lab.js". %00 is a NUL that
    // could cut the name short at "/lab.js".
    const std::pair<const char*, int> cases[] = {
        {"/", 200},
        {"/lab.js", 200},
        {"/lab.css", 200},
        {"/api/texts", 200},
        {"/api/stations", 200},
        {"/api/runs?unit=2&mode=sample", 200},
        {"/api/runs?unit=7", 400},
        {"/api/runs?unit=1&unit=2", 400},
        {"/api/runs?colour=red", 400},
        {"/api/runs?from=2024-02-30", 400},
        {"/api/runs?tube=%FF", 400},
        {"/api/runs?a", 400},
        {"/api/runs?&", 400},
        {"/api/stations?x=1", 400},
        {"/?debug=1", 400},
        {"/charts/result.svg", 400},
        {"/charts/pie.svg", 404},
        {"/nothing", 404},
        {"/api/runs/a/b", 404},
        {"/index.html", 404},
        {"/favicon.ico", 204},
        {"/charts/blank.svg?v=3&width=600", 200},
        {"/charts/blank.svg?v=3&v=4", 400},
        {"/../etc/passwd", 400},
        {"/%2e%2e/%2e%2e/etc/passwd", 400},
        {"/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", 400},
        {"/lab.css/..", 400},
        {"/api/../lab.js", 400},
        {"/..%5c..%5cwindows%5cwin.ini", 400},
        {"/lab.js%00.png", 400},
    };
    for (const auto& [target, status] : cases) {
        const Answer answer = m_lab.get(target);
        EXPECT_EQ(answer.status, status) << target << ": " << answer.body.constData();
        // "root:" is how a line of /etc/passwd begins, so finding it would mean that a path led
        // out of the served files.
        EXPECT_FALSE(answer.body.contains("root:")) << target;
        if (status >= 400) {
            EXPECT_EQ(answer.headers.value("content-type"), "text/plain; charset=utf-8") << target;
            EXPECT_FALSE(answer.body.trimmed().isEmpty()) << target;
        }
    }
    const Answer page = m_lab.get("/");
    EXPECT_EQ(page.headers.value("content-type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.headers.value("content-security-policy").startsWith("default-src 'self'"));
    EXPECT_EQ(page.headers.value("x-content-type-options"), "nosniff");
}

TEST_F(LabRefuses, RequestsOver64KiB) {
    // 70 * 1024 is 71680 bytes in one header, over the 65536 allowed, so the head alone is too
    // large.
    const QByteArray header = "X-Filler: " + QByteArray(70 * 1024, 'a') + "\r\n";
    const Answer large = m_lab.get("/api/runs", header);
    EXPECT_EQ(large.status, 413);
    // Here the head is small and the body of 200000 bytes goes over the limit.
    const Answer body = m_lab.ask("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 200000\r\n\r\n" +
                                  QByteArray(200000, 'b'));
    EXPECT_EQ(body.status, 413);
    // The server goes on answering the others.
    EXPECT_EQ(m_lab.get("/api/texts").status, 200);
    // 60 * 1024 is 61440 bytes, which leaves 4096 for the request line and the other headers: a
    // large request below the limit still passes.
    const Answer fits = m_lab.get("/api/texts", "X-Filler: " + QByteArray(60 * 1024, 'a') + "\r\n");
    EXPECT_EQ(fits.status, 200);
}

TEST(LabServer, SpeaksTheBrowsersLanguage) {
    QTemporaryDir dir;
    Lab lab(dir.filePath(QStringLiteral("store.sqlite")));
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();
    const QJsonObject chinese =
        lab.json("/api/texts", "Accept-Language: zh-CN,zh;q=0.9\r\n").object();
    // The region is dropped: "zh-CN" is answered with "zh", and "en-US" below with "en".
    EXPECT_EQ(chinese[QStringLiteral("lang")], QStringLiteral("zh"));
    EXPECT_EQ(chinese[QStringLiteral("texts")][QStringLiteral("offline")], QStringLiteral("离线"));
    EXPECT_EQ(chinese[QStringLiteral("texts")][QStringLiteral("storeUnreachable")],
              QStringLiteral("结果库不可达"));
    const QJsonObject english =
        lab.json("/api/texts", "Accept-Language: en-US,en;q=0.9\r\n").object();
    EXPECT_EQ(english[QStringLiteral("lang")], QStringLiteral("en"));
    EXPECT_EQ(english[QStringLiteral("texts")][QStringLiteral("offline")],
              QStringLiteral("Offline"));
    // Every text has its English.
    const QJsonObject texts = english[QStringLiteral("texts")].toObject();
    // The range holds the common Chinese characters. A text left untranslated would contain at
    // least one of them, and the message names its key.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        EXPECT_FALSE(it.value().toString().contains(
            QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
            << it.key().toStdString();
    // Error texts follow the language of the request too.
    const Answer error = lab.get("/api/runs?unit=9", "Accept-Language: en\r\n");
    EXPECT_EQ(error.status, 400);
    EXPECT_TRUE(error.body.startsWith("unit needs a whole number")) << error.body.constData();
}

TEST(LabServer, AsksForItsTokenAndKeepsItInACookie) {
    QTemporaryDir dir;
    QFile token(dir.filePath(QStringLiteral("token")));
    ASSERT_TRUE(token.open(QIODevice::WriteOnly));
    // The file ends with a newline, but the token is accepted below without it, so the line end is
    // not part of the token.
    token.write("s3cret-token-0123456789\n");
    // Closing writes the buffered bytes out; the server has to find the whole token when it
    // starts.
    token.close();
    Lab lab(dir.filePath(QStringLiteral("store.sqlite")),
            {QStringLiteral("--token-file"), token.fileName()});
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();
    EXPECT_EQ(lab.get("/").status, 401);
    EXPECT_EQ(lab.get("/api/runs").status, 401);
    EXPECT_EQ(lab.get("/?token=wrong-token-0123456789").status, 401);
    // This cookie lacks the last character of the token: a matching beginning is not enough.
    EXPECT_EQ(lab.get("/", "Cookie: zelv_lab_token=s3cret-token-012345678\r\n").status, 401);
    // The right token in the address is answered with a redirect to the same target without it.
    // The other parameter, unit=2, is kept, and the token moves to the cookie.
    const Answer entry = lab.get("/api/runs?unit=2&token=s3cret-token-0123456789");
    EXPECT_EQ(entry.status, 303);
    EXPECT_EQ(entry.headers.value("location"), "/api/runs?unit=2");
    const QByteArray cookie = entry.headers.value("set-cookie");
    EXPECT_TRUE(cookie.startsWith("zelv_lab_token=s3cret-token-0123456789;")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    // The cookie is found among others, not just when it comes first.
    EXPECT_EQ(lab.get("/api/runs?unit=2", "Cookie: a=b; zelv_lab_token=s3cret-token-0123456789\r\n")
                  .status,
              200);
    // Refused before anything else is looked at.
    EXPECT_EQ(lab.ask("POST / HTTP/1.1\r\nHost: x\r\n\r\n").status, 405);
    EXPECT_EQ(lab.get("/../x").status, 400);
}

TEST(LabServer, KeepsToItsNumberOfStreams) {
    QTemporaryDir dir;
    Lab lab(dir.filePath(QStringLiteral("store.sqlite")),
            {QStringLiteral("--max-streams"), QStringLiteral("2")});
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();
    Stream one(lab.port());
    Stream two(lab.port());
    // Both greetings must be in before the third request; otherwise a slow start could leave a
    // place free for it. The two streams stay open until the test ends.
    ASSERT_FALSE(one.next("hello", 10000).isEmpty());
    ASSERT_FALSE(two.next("hello", 10000).isEmpty());
    const Answer third = lab.get("/events");
    EXPECT_EQ(third.status, 503);
    // The limit applies to streams only; ordinary requests are still answered.
    EXPECT_EQ(lab.get("/api/texts").status, 200);
}

TEST(LabServer, AnswersOverTls) {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // Makes a self-signed certificate with an unencrypted key, so the server can load the key
    // without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    Lab lab(dir.filePath(QStringLiteral("store.sqlite")),
            {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();

    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    // A self-signed certificate is its own authority, so it is the one the client has to know.
    configuration.setCaCertificates(QSslCertificate::fromPath(cert));
    socket.setSslConfiguration(configuration);
    socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
    // Only a host name mismatch on this very certificate is let through. Other TLS errors still
    // end the handshake.
    socket.ignoreSslErrors(
        {QSslError(QSslError::HostNameMismatch, QSslCertificate::fromPath(cert).value(0))});
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), lab.port());
    ASSERT_TRUE(socket.waitForEncrypted(10000)) << socket.errorString().toStdString();
    socket.write("GET /api/texts HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(readAnswer(socket).status, 200);
    // Plain HTTP gets nothing from it.
    EXPECT_NE(lab.get("/api/texts").status, 200);
}

TEST(LabServer, SaysWhenTheStoreIsGoneAndComesBack) {
    // Needs the PostgreSQL test server and is skipped where there is none.
    TestStore test(QStringLiteral("postgres"));
    SKIP_WITHOUT(test);
    {
        ResultsStore store; // the schema, before the relay is in the way
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(test.url(), &error), &error))
            << error.toStdString();
    }
    const QUrl direct(test.url());
    // The relay stands between zelv-lab and PostgreSQL, so the connection can be stalled while the
    // database itself keeps running.
    TcpRelay relay(direct.port());
    QTemporaryDir dir;
    const RelayedPassFile passFile(dir.path(), direct.port());
    QUrl relayed = direct;
    // Only the port differs from the direct address, so zelv-lab reaches the same database through
    // the relay.
    relayed.setPort(relay.port());
    Lab lab(relayed.toString());
    ASSERT_NE(lab.port(), 0) << lab.errors().constData();
    Stream stream(lab.port());
    // The store must first be reported as reachable, so that the next report is a real change and
    // not the state at start-up.
    ASSERT_FALSE(stream
                     .next("store", 10000,
                           [](const QJsonObject& store) {
                               return store[QStringLiteral("reachable")].toBool();
                           })
                     .isEmpty())
        << lab.errors().constData();

    // The deadlines leave room for a sanitizer build sharing the machine with
    // the tests that derive keys: the store call itself is cut after 10 s.
    relay.freeze(true);
    const QJsonObject gone = stream.next("store", 60000, [](const QJsonObject& store) {
        return !store[QStringLiteral("reachable")].toBool();
    });
    ASSERT_FALSE(gone.isEmpty()) << lab.errors().constData();
    const Answer refused = lab.get("/api/runs");
    EXPECT_EQ(refused.status, 503);
    // No language is asked for here, and the text comes in Chinese.
    EXPECT_EQ(refused.body, "结果库不可达\n");
    EXPECT_EQ(lab.get("/api/texts").status, 200); // the page itself still loads

    // The same process and the same stream go on: the store has to be found again without a
    // restart.
    relay.freeze(false);
    EXPECT_FALSE(stream
                     .next("store", 60000,
                           [](const QJsonObject& store) {
                               return store[QStringLiteral("reachable")].toBool();
                           })
                     .isEmpty());
    EXPECT_EQ(lab.get("/api/runs").status, 200);
}
