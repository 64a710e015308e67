/*
 * Serves the lab page, its JSON and CSV data, its SVG charts and a live event stream over HTTP or
 * TLS. A request passes the size count of the listener, then handleRequest, which checks method,
 * path, query and token, and then route, which answers at once or hands a job to the store. Store
 * jobs return a LabReply, and a callback writes it out if the client is still there. Signals of
 * the store take another way: they become server-sent events that broadcast writes to the sockets
 * kept in m_streams. TLS has to be set up before listenOn, which picks the kind of listener by it.
 */
#include "lab/LabServer.h"

#include "core/results/RunExport.h"
#include "lab/LabQuery.h"
#include "lab/LabStore.h"
#include "lab/LabTexts.h"
#include "reports/ChartView.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

Q_LOGGING_CATEGORY(lcLab, "zelv.lab")

namespace {
// A status missing here is still sent, but with an empty phrase, so a new status used in an answer
// is to be added to this list.
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    }
    return "";
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The headers every answer carries: nothing of the page may come from
// elsewhere, be framed, or be sniffed as another type.
QByteArray commonHeaders() {
    // Each line carries its own line end, because the block is pasted between the status line and
    // the other headers, here and in openStream. default-src 'self' also stops inline scripts and
    // styles, so the page's code has to stay in its own files.
    return "Content-Security-Policy: default-src 'self'; img-src 'self'; frame-ancestors 'none'\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Cache-Control: no-store\r\n";
}

// Builds the whole answer in one buffer and writes it once. A null or disconnected socket is
// passed over in silence, which lets late callbacks call this without a check of their own. The
// `extra` headers go out as they are given, so a caller encodes their values first, as the
// redirect does with its path.
void respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
             bool head, bool close, const Headers& extra = {}) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                       "\r\n" + commonHeaders();
    if (!type.isEmpty())
        bytes += "Content-Type: " + type + "\r\n";
    if (status != 204) // which has no body, nor a length
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : extra)
        bytes += name + ": " + value + "\r\n";
    if (close)
        bytes += "Connection: close\r\n";
    bytes += "\r\n";
    // An answer to HEAD keeps the Content-Length of the body it leaves out, as HTTP provides.
    if (!head)
        bytes += body;
    socket->write(bytes);
    // disconnectFromHost() lets the bytes already queued go out before it closes, so the answer is
    // not cut short.
    if (close)
        socket->disconnectFromHost();
}

const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kJson = "application/json; charset=utf-8";

QByteArray jsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
QByteArray jsonBytes(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

struct StaticFile {
    const char* path;
    const char* resource;
    const char* type;
};
// A request path is only compared with this table and is never made into a file name. A new page
// file needs a row here and its resource built into the program.
constexpr StaticFile kStaticFiles[] = {
    {"/", ":/lab/index.html", "text/html; charset=utf-8"},
    {"/lab.css", ":/lab/lab.css", "text/css; charset=utf-8"},
    {"/lab.js", ":/lab/lab.js", "text/javascript; charset=utf-8"},
};

const QByteArray kTokenCookie = "zelv_lab_token";

// A request's size so far is counted as its bytes arrive, before Qt's
// parser gathers them: one over the limit is answered 413 and its
// connection closed, and nothing more of it is read.
template <class Base> class GuardedListener : public Base {
public:
    using Base::Base;
    // The counting slot is connected before the socket is handed over, and Qt calls slots in the
    // order they were connected, so it sees the bytes while they are still unread. It works for
    // both plain and TLS listeners, since Base supplies the socket.
    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Base::nextPendingConnection();
        if (!socket)
            return nullptr;
        // Bounds what Qt holds in memory for one socket, while leaving room for more than the
        // limit to arrive and be noticed.
        socket->setReadBufferSize(2 * LabServer::kMaxRequestBytes);
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
            // Adds what is waiting now to what was counted before: 3000 counted and 500 waiting
            // make 3500. Each byte counts once as long as the parser has emptied the buffer since
            // the last signal. handleRequest clears the property for the next request.
            const qint64 received =
                socket->property("zelvReceived").toLongLong() + socket->bytesAvailable();
            socket->setProperty("zelvReceived", received);
            if (received <= LabServer::kMaxRequestBytes)
                return;
            // Cuts every receiver off this signal, the HTTP parser as well as this slot, so the
            // rest is not parsed and the 413 is sent only once.
            QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
            respond(socket, 413, kText,
                    QCoreApplication::translate("LabServer", "请求过大").toUtf8() + '\n', false,
                    true);
        });
        return socket;
    }
};
} // namespace

// What an answer needs to know of its request, held by value. Store callbacks run after
// handleRequest has returned and keep a copy of it, since the request object cannot be relied on
// by then. The query no longer contains the token once that has been checked.
struct LabServer::Asked {
    bool head = false;
    bool close = false;
    Language language = Language::Chinese;
    QString path;
    LabQuery query;
};

// The empty line ends the event, and a line break inside the data would split it. Compact JSON has
// none: breaks within strings are escaped as \n.
QByteArray serverSentEvent(const QByteArray& name, const QJsonObject& data) {
    return "event: " + name + "\ndata: " + jsonBytes(data) + "\n\n";
}

// Ties each signal of the store to an event for the open streams. The store is used by reference
// in every later request, so it has to outlive the server.
LabServer::LabServer(LabStore& store, const Options& options, QObject* parent)
    : QAbstractHttpServer(parent), m_store(store), m_options(options) {
    // The age is added at the moment of sending, as the store's own object does not get the
    // `online` flag from here.
    connect(&m_store, &LabStore::stationChanged, this, [this](const QJsonObject& station) {
        broadcast(serverSentEvent("station", stationWithAge(station)));
    });
    connect(&m_store, &LabStore::stationsReloaded, this,
            [this] { broadcast(serverSentEvent("stations", stationsObject())); });
    // Only the newest number is sent, not the runs themselves; a page that wants them asks
    // /api/runs.
    connect(&m_store, &LabStore::resultsChanged, this, [this](qint64 newest) {
        broadcast(serverSentEvent("results", QJsonObject{{QStringLiteral("newest"), newest}}));
    });
    connect(&m_store, &LabStore::reachabilityChanged, this,
            [this](bool reachable, const QString& error) {
                broadcast(
                    serverSentEvent("store", QJsonObject{{QStringLiteral("reachable"), reachable},
                                                         {QStringLiteral("error"), error}}));
            });
    m_keepAlive.setInterval(kKeepAliveMs);
    // A line that begins with a colon is a comment in an event stream, which browsers skip. It
    // keeps idle connections from looking dead to what lies between, and each round also lets
    // broadcast drop streams that have ended or stalled.
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { broadcast(": keep-alive\n\n"); });
    m_keepAlive.start();
}

// Has to be called before listenOn, which reads m_tls and m_tlsConfiguration. These are set only
// at the very end, so a failure leaves the server as it was, with the reason in `error`.
bool LabServer::useTls(const QString& certificateFile, const QString& keyFile, QString* error) {
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("zelv-lab", "cannot read %1: %2")
                     .arg(certificateFile, certificate.errorString());
        return false;
    }
    if (!key.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("zelv-lab", "cannot read %1: %2")
                     .arg(keyFile, key.errorString());
        return false;
    }
    // The file may hold several certificates; the server's own comes first, followed by those that
    // lead to its issuer.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate.readAll());
    QSslKey privateKey(&key, QSsl::Rsa);
    if (privateKey.isNull()) {
        // The first attempt has read the file to its end, so without going back to the start the
        // EC attempt would find nothing.
        key.seek(0);
        privateKey = QSslKey(&key, QSsl::Ec);
    }
    if (chain.isEmpty() || privateKey.isNull()) {
        *error =
            chain.isEmpty()
                ? QCoreApplication::translate("zelv-lab", "%1 holds no PEM certificate")
                      .arg(certificateFile)
                : QCoreApplication::translate("zelv-lab", "%1 holds no PEM private key (RSA or EC)")
                      .arg(keyFile);
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(privateKey);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    sslSetup(configuration);
    // Besides choosing the listener, this flag makes the token cookie Secure.
    m_tls = true;
    m_tlsConfiguration = configuration;
    return true;
}

// Port 0 lets the system choose a free port, which is why m_port is taken from the listener and
// not from the argument. On failure the listener is deleted after its error text has been copied,
// and m_listener and m_port keep their values.
bool LabServer::listenOn(const QHostAddress& address, quint16 port, QString* error) {
    QTcpServer* listener = nullptr;
    if (m_tls) {
        auto* tls = new GuardedListener<QSslServer>(this);
        tls->setSslConfiguration(m_tlsConfiguration);
        listener = tls;
    } else {
        listener = new GuardedListener<QTcpServer>(this);
    }
    if (!listener->listen(address, port)) {
        *error = listener->errorString();
        delete listener;
        return false;
    }
    // bind() expects a server that is already listening, so it comes after listen() has succeeded.
    bind(listener);
    m_listener = listener;
    m_port = listener->serverPort();
    return true;
}

// Counts only live connections: a deleted socket has turned its QPointer null, and a closing one
// is no longer in ConnectedState. The list itself is not shortened here; openStream and broadcast
// do that.
int LabServer::streamCount() const {
    int count = 0;
    for (const QPointer<QTcpSocket>& stream : m_streams)
        count += stream && stream->state() == QAbstractSocket::ConnectedState;
    return count;
}

// A fallback that the base class asks for. handleRequest returns true on each of its paths, with
// unknown addresses answered by route, so it leaves no request to this one.
void LabServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    respond(socket, 404, kText, QCoreApplication::translate("LabServer", "未找到").toUtf8() + '\n',
            false, false);
}

// The order matters: the language is settled first so that each refusal can be worded in it, then
// method, path and query are checked, then the token, and only then is the request routed. True
// means the request has been dealt with, refusals included.
bool LabServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The next request on this connection is counted from nothing.
    socket->setProperty("zelvReceived", QVariant());
    Asked asked;
    asked.language = languageOfAcceptLanguage(request.value("accept-language"));
    asked.close = request.value("connection").toLower().contains("close");
    asked.head = request.method() == QHttpServerRequest::Method::Head;
    // Stays in scope for the whole function, route and its direct answers included. Callbacks that
    // run later build their own from asked.language, since this one is gone by then.
    const LabLanguage language(asked.language);
    // Answers and returns true in one go, so "return fail(…)" both refuses the request and reports
    // it as handled.
    const auto fail = [&](int status, const QString& message, const Headers& extra = {}) {
        respond(socket, status, kText, message.toUtf8() + '\n', asked.head, asked.close, extra);
        return true;
    };
    if (request.method() != QHttpServerRequest::Method::Get && !asked.head)
        return fail(405, QCoreApplication::translate("LabServer", "这里只应答 GET 和 HEAD"),
                    {{"Allow", "GET, HEAD"}});
    const QUrl url = request.url();
    // Decoded before it is checked, so "/%2e%2e/x" is seen as "/../x" and refused.
    asked.path = url.path(QUrl::FullyDecoded);
    if (asked.path.isEmpty() || !asked.path.startsWith(QLatin1Char('/')) || pathClimbs(asked.path))
        return fail(400, QCoreApplication::translate("LabServer", "不提供这个路径"));
    QString error;
    // The query is passed on still encoded because parse() does the decoding. Decoded here,
    // "sample=a%26b" would fall apart at the '&' and be refused.
    std::optional<LabQuery> query = LabQuery::parse(url.query(QUrl::FullyEncoded).toUtf8(), &error);
    if (!query)
        return fail(400, error);
    asked.query = std::move(*query);

    // An empty token in the options switches this check off. A "token" in the query then stays
    // there and is refused as an unknown name by the routes.
    if (!m_options.token.isEmpty()) {
        // Asked before take(), which gives an empty text both for no token and for an empty one. A
        // request with "token=" is thus judged by that empty value and does not fall back on the
        // cookie.
        const bool offered = asked.query.has(QStringLiteral("token"));
        // Taking the token out keeps it from the redirect: "/api/runs?token=T&limit=5" goes on to
        // "/api/runs?limit=5".
        const QByteArray given = asked.query.take(QStringLiteral("token")).toUtf8();
        if (offered) {
            if (!sameSecret(given, m_options.token))
                return fail(401, QCoreApplication::translate("LabServer", "访问令牌不对"));
            // The token goes into a cookie, and out of the address bar.
            const QByteArray rest = asked.query.encoded();
            const QByteArray location =
                QUrl::toPercentEncoding(asked.path, "/") + (rest.isEmpty() ? "" : "?" + rest);
            // After the 303 the browser asks again and is known by its cookie. HttpOnly hides the
            // cookie from scripts of the page, and Secure is left out without TLS, since browsers
            // do not as a rule return such a cookie over plain HTTP.
            respond(socket, 303, kText, {}, asked.head, asked.close,
                    {{"Location", location},
                     {"Set-Cookie", kTokenCookie + '=' + m_options.token +
                                        "; Path=/; HttpOnly; SameSite=Strict" +
                                        (m_tls ? "; Secure" : "")}});
            return true;
        }
        // The way for each request after the first, including charts and the event stream, which
        // the browser fetches with the cookie by itself.
        const std::optional<QByteArray> cookie = cookieValue(request.value("cookie"), kTokenCookie);
        if (!cookie || !sameSecret(*cookie, m_options.token))
            return fail(401, QCoreApplication::translate("LabServer",
                                                         "需要访问令牌：请用 ?token=… 打开一次"));
    }
    route(asked, socket);
    return true;
}

// Tries the addresses from top to bottom; the first that matches answers and returns, and what is
// left gets the 404 at the end. Addresses without parameters of their own call only({}) so that a
// stray name is a 400 and not silently ignored.
void LabServer::route(const Asked& asked, QTcpSocket* socket) {
    const auto fail = [&](int status, const QString& message) {
        refuse(asked, socket, status, message);
    };
    QString error;
    for (const StaticFile& file : kStaticFiles) {
        if (asked.path != QLatin1String(file.path))
            continue;
        if (!asked.query.only({}, &error))
            return fail(400, error);
        // The page files are compiled into the program, so a failure to open one means they were
        // not built in, hence a 500 and not a 404.
        QFile resource(QString::fromLatin1(file.resource));
        if (!resource.open(QIODevice::ReadOnly))
            return fail(500, QCoreApplication::translate("LabServer", "本程序构建时没有带上页面"));
        return respond(socket, 200, file.type, resource.readAll(), asked.head, asked.close);
    }
    const QString& path = asked.path;
    // Browsers ask for an icon by themselves; there is none to give.
    if (path == QLatin1String("/favicon.ico"))
        return respond(socket, 204, {}, {}, asked.head, asked.close);
    // pageTexts() is called while the LabLanguage of handleRequest is still in scope, so `lang`
    // and the texts belong to the same request.
    if (path == QLatin1String("/api/texts")) {
        if (!asked.query.only({}, &error))
            return fail(400, error);
        const QJsonObject texts{{QStringLiteral("lang"), asked.language == Language::English
                                                             ? QStringLiteral("en")
                                                             : QStringLiteral("zh")},
                                {QStringLiteral("texts"), pageTexts()}};
        return respond(socket, 200, kJson, jsonBytes(texts), asked.head, asked.close);
    }
    if (path == QLatin1String("/api/stations")) {
        if (!asked.query.only({}, &error))
            return fail(400, error);
        return respond(socket, 200, kJson, jsonBytes(stationsObject()), asked.head, asked.close);
    }
    if (path == QLatin1String("/api/runs"))
        return serveRuns(asked, socket, false);
    if (path == QLatin1String("/api/runs.csv"))
        return serveRuns(asked, socket, true);
    // "/api/runs/abc" has three slashes, and mid(10) drops the ten characters of "/api/runs/" to
    // leave "abc". With a further segment there are four, and the address ends in the 404.
    if (path.startsWith(QLatin1String("/api/runs/")) && path.count(QLatin1Char('/')) == 3)
        return serveRun(asked, socket, path.mid(10));
    if (path == QLatin1String("/api/pending"))
        return servePending(asked, socket);
    if (path == QLatin1String("/api/blanks"))
        return serveBlanks(asked, socket);
    // The kind comes from this list and not from the request, so serveChart gets only these three
    // names.
    for (const QString& kind :
         {QStringLiteral("blank"), QStringLiteral("result"), QStringLiteral("spread")})
        if (path == QStringLiteral("/charts/%1.svg").arg(kind))
            return serveChart(asked, socket, kind);
    if (path == QLatin1String("/events")) {
        if (!asked.query.only({}, &error))
            return fail(400, error);
        return openStream(asked, socket);
    }
    fail(404, QCoreApplication::translate("LabServer", "未找到"));
}

void LabServer::refuse(const Asked& asked, QTcpSocket* socket, int status, const QString& message) {
    respond(socket, status, kText, message.toUtf8() + '\n', asked.head, asked.close);
}

// Runs `job` through the store and writes its reply out afterwards. The job may run after the
// caller has returned, so it must capture values and not references to locals. The socket is held
// by a QPointer, which turns null when the client goes away, and respond() then does nothing.
void LabServer::askStore(const Asked& asked, QTcpSocket* socket,
                         std::function<LabReply(ResultsStore&)> job) {
    QPointer<QTcpSocket> client(socket);
    m_store.run(std::move(job), this, [this, asked, client](const LabReply& reply) {
        answerStore(asked, client, reply);
    });
}

void LabServer::answerStore(const Asked& asked, QTcpSocket* socket, const LabReply& reply) {
    const LabLanguage language(asked.language);
    // The store's own error text stays in reply.body and is not sent; the client gets only the
    // general message.
    if (reply.storeDown) {
        refuse(asked, socket, 503, QCoreApplication::translate("LabServer", "结果库不可达"));
        return;
    }
    respond(socket, reply.status, reply.contentType, reply.body, asked.head, asked.close);
}

namespace {
// The runs of `filter`, each with its review where the store has accounts;
// false (with `error`) when the store fails.
bool selectReviewed(ResultsStore& store, const RunFilter& filter,
                    const std::function<void(const RunRecord&, const ReviewState*)>& each,
                    QString* error) {
    // A negative count means the question itself failed, which is different from a store with 0
    // accounts.
    const qint64 accounts = store.accountCount(error);
    if (accounts < 0)
        return false;
    if (accounts == 0)
        return store.select(
            filter,
            [&](const RunRecord& run) {
                // A null review says that the store has no accounts, so each callback has to allow
                // for it.
                each(run, nullptr);
                return true;
            },
            error);
    return store.selectWithReview(
        filter,
        [&](const RunRecord& run, const ReviewState& review) {
            // The pointer refers to the argument of this call, so a callback must use it or copy
            // from it before it returns.
            each(run, &review);
            return true;
        },
        error);
}

// Sets storeDown, which makes answerStore send a 503 whatever the other fields hold.
LabReply storeFailure(const QString& error) {
    LabReply reply;
    reply.storeDown = true;
    reply.body = error.toUtf8();
    return reply;
}
} // namespace

// Both forms share the filter and the selection and differ in order, limit and writer. The answer
// is gathered in memory and sent only when the selection has succeeded, so a store that fails
// halfway gives a 503 and not a shortened list.
void LabServer::serveRuns(const Asked& asked, QTcpSocket* socket, bool csv) {
    QString error;
    // The CSV is zelv-results export's: every run that passes, in the order
    // of recording. The JSON is the page's: the newest hundred first.
    std::optional<RunFilter> filter = runFilterFromQuery(asked.query, {}, csv ? -1 : 100, &error);
    // runFilterFromQuery asks for the newest first in every case, so the order is turned round
    // here for the CSV. A limit named in the query still holds for it.
    if (filter && csv)
        filter->newestFirst = false;
    if (!filter)
        return refuse(asked, socket, 400, error);
    // The filter is copied into the job, because the local one ends with this function.
    askStore(asked, socket, [filter = *filter, csv](ResultsStore& store) {
        QString error;
        LabReply reply;
        if (csv) {
            const qint64 accounts = store.accountCount(&error);
            if (accounts < 0)
                return storeFailure(error);
            // With accounts, the exporter is told to expect reviews, in step with selectReviewed,
            // which passes a review in that case and null otherwise.
            RunExporter exporter(ExportFormat::Csv, ExportEncoding::Utf8, accounts > 0);
            reply.body = exporter.begin();
            if (!selectReviewed(
                    store, filter,
                    [&](const RunRecord& run, const ReviewState* review) {
                        reply.body += review ? exporter.line(run, *review) : exporter.line(run);
                    },
                    &error))
                return storeFailure(error);
            reply.contentType = "text/csv; charset=utf-8";
            return reply;
        }
        // Stays an array even when no run passes, so the page then receives "[]" with status 200.
        QJsonArray runs;
        if (!selectReviewed(
                store, filter,
                [&](const RunRecord& run, const ReviewState* review) {
                    runs.append(runJson(run, review));
                },
                &error))
            return storeFailure(error);
        reply.contentType = kJson;
        reply.body = jsonBytes(runs);
        return reply;
    });
}

// Goes to the store directly instead of through askStore, because the 404 needs a text in the
// language of the request, and that is chosen in the callback and not in the job.
void LabServer::serveRun(const Asked& asked, QTcpSocket* socket, const QString& runId) {
    QString error;
    if (!asked.query.only({}, &error))
        return refuse(asked, socket, 400, error);
    QPointer<QTcpSocket> client(socket);
    m_store.run(
        [runId](ResultsStore& store) {
            QString error;
            const std::optional<RunRecord> run = store.find(runId, &error);
            // No run with an error text is a failure of the store; no run without one means that
            // the id is unknown.
            if (!run && !error.isEmpty())
                return storeFailure(error);
            LabReply reply;
            if (!run) {
                reply.status = 404;
                return reply;
            }
            const qint64 accounts = store.accountCount(&error);
            if (accounts < 0)
                return storeFailure(error);
            QHash<QString, ReviewState> states;
            if (accounts > 0 && !store.reviewStates({runId}, states, &error))
                return storeFailure(error);
            // value() gives a default ReviewState when the store returned none for this run, so a
            // run that nobody has signed still gets a review object. Only a store without accounts
            // leads to a null review.
            const ReviewState review = states.value(runId);
            reply.contentType = kJson;
            reply.body = jsonBytes(runJson(*run, accounts > 0 ? &review : nullptr));
            return reply;
        },
        this,
        [this, asked, client](const LabReply& reply) {
            // The job sets only the number 404 and leaves the body empty; the text is added here.
            // All other replies, a store failure among them, go the usual way.
            if (reply.status == 404) {
                const LabLanguage language(asked.language);
                return refuse(asked, client, 404,
                              QCoreApplication::translate("LabServer", "没有这个测定记录"));
            }
            answerStore(asked, client, reply);
        });
}

// Lists the runs that still wait for a signature. They come in two blocks in the order of the
// states in the loop, each with its newest first, and not as one list sorted by time.
void LabServer::servePending(const Asked& asked, QTcpSocket* socket) {
    QString error;
    if (!asked.query.only({}, &error))
        return refuse(asked, socket, 400, error);
    askStore(asked, socket, [](ResultsStore& store) {
        QString error;
        const qint64 accounts = store.accountCount(&error);
        if (accounts < 0)
            return storeFailure(error);
        QJsonArray runs;
        // Signed as reviewed but not yet approved, then not signed at all.
        for (const QString& state : {QStringLiteral("reviewed"), QStringLiteral("unreviewed")}) {
            // Without accounts nobody can sign, so the list stays empty, and `accounts` in the
            // answer tells the page that this is the reason.
            if (accounts == 0)
                break;
            RunFilter filter;
            filter.reviewState = state;
            filter.newestFirst = true;
            // Holds for each state separately, so the list has at most 400 runs. It limits what
            // the store hands over, before the test below leaves some out, so fewer may remain.
            filter.limit = 200;
            if (!store.selectWithReview(
                    filter,
                    [&](const RunRecord& run, const ReviewState& review) {
                        // Only runs that ended with a result and have not been corrected need a
                        // signature.
                        if (run.endReason == RunRecord::kEndResult && !review.corrected)
                            runs.append(runJson(run, &review));
                        return true;
                    },
                    &error))
                return storeFailure(error);
        }
        LabReply reply;
        reply.contentType = kJson;
        reply.body = jsonBytes(QJsonObject{{QStringLiteral("accounts"), accounts > 0},
                                           {QStringLiteral("runs"), runs}});
        return reply;
    });
}

// Tells for each tube how old its latest usable blank is and whether that is beyond the limit. The
// store is asked for the newest blanks first, and the first usable one met for a tube is the one
// that is kept.
void LabServer::serveBlanks(const Asked& asked, QTcpSocket* socket) {
    QString error;
    if (!asked.query.only({}, &error))
        return refuse(asked, socket, 400, error);
    // Copied out of the options so that the job needs nothing of the server object.
    const double limitHours = m_options.limits.blankAgeHours;
    askStore(asked, socket, [limitHours](ResultsStore& store) {
        QString error;
        RunFilter filter;
        filter.mode = QStringLiteral("blank");
        filter.newestFirst = true;
        // Only these newest blanks are looked through, so a tube whose last one lies further back
        // does not appear in the answer.
        filter.limit = 5000;
        // Each tube's newest blank with a result.
        std::map<QString, RunRecord> newest;
        if (!store.select(
                filter,
                [&](const RunRecord& run) {
                    // Asking for run.average here is what allows *run.average to be read below
                    // without another check. A newer blank without a result does not hide an older
                    // good one.
                    if (run.endReason == RunRecord::kEndResult && run.average &&
                        !newest.count(run.tube))
                        newest.emplace(run.tube, run);
                    return true;
                },
                &error))
            return storeFailure(error);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonArray tubes;
        for (const auto& [tube, run] : newest) {
            const QDateTime at = QDateTime::fromString(run.recordedAt, Qt::ISODateWithMs);
            // There are 3600000 milliseconds in an hour, so a blank recorded 5400000 ms ago is 1.5
            // hours old. It is stale only when strictly older than the limit.
            const double hours = at.isValid() ? at.msecsTo(now) / 3600000.0 : 0;
            tubes.append(QJsonObject{{QStringLiteral("tube"), tube},
                                     {QStringLiteral("run_id"), run.runId},
                                     {QStringLiteral("recorded_at"), run.recordedAt},
                                     {QStringLiteral("host"), run.host},
                                     {QStringLiteral("blank_time"), double(*run.average)},
                                     {QStringLiteral("ageHours"), hours},
                                     {QStringLiteral("stale"), hours > limitHours}});
        }
        LabReply reply;
        reply.contentType = kJson;
        reply.body = jsonBytes(QJsonObject{{QStringLiteral("limitHours"), limitHours},
                                           {QStringLiteral("tubes"), tubes}});
        return reply;
    });
}

// Checks the query in three steps (filter, chart options, size), fetches the runs in a store job
// and draws them in the callback. Each step is skipped once an earlier one has failed, so `error`
// keeps the first reason for the one refusal that follows.
void LabServer::serveChart(const Asked& asked, QTcpSocket* socket, const QString& kind) {
    QString error;
    const bool result = kind == QLatin1String("result");
    // v= is the page's own: a new value makes the browser fetch a chart
    // drawn anew, where the same address would show the old picture.
    QStringList chartNames = {QStringLiteral("width"), QStringLiteral("height"),
                              QStringLiteral("v")};
    // Accepted for the result chart alone; for the blank and spread charts these names are unknown
    // and lead to a 400.
    if (result)
        chartNames << QStringLiteral("prefix") << QStringLiteral("baseline_from")
                   << QStringLiteral("baseline_to");
    std::optional<RunFilter> filter = runFilterFromQuery(asked.query, chartNames, -1, &error);
    std::optional<ResultChartOptions> options;
    if (filter && result)
        options = resultChartFromQuery(asked.query, &error);
    // Width and height in that order, with the values used when the query names none.
    int size[2] = {900, 420};
    for (int i = 0; filter && (!result || options) && i < 2; ++i) {
        const QString name = i == 0 ? QStringLiteral("width") : QStringLiteral("height");
        if (!asked.query.has(name))
            continue;
        bool ok = false;
        // toInt() leaves 0 for a text that is no number. 200 and 3000 themselves are allowed; the
        // upper end also bounds the work that one request can cause.
        size[i] = asked.query.value(name).toInt(&ok);
        if (!ok || size[i] < 200 || size[i] > 3000) {
            error = QCoreApplication::translate("LabServer", "%1 需要 %2..%3 的整数")
                        .arg(name)
                        .arg(200)
                        .arg(3000);
            // Resetting the filter marks the request as refused and ends the loop, whose condition
            // tests it.
            filter.reset();
        }
    }
    if (!filter || (result && !options))
        return refuse(asked, socket, 400, error);
    // The chart reads its runs in the order of recording, as the results
    // window gives them; the result chart matches the sample itself.
    filter->newestFirst = false;
    if (filter->limit == 100)
        filter->limit = -1;
    // Only the store's filter loses the sample; `options` has its own copy, from which the chart
    // is drawn.
    if (result)
        filter->sample.clear();
    QPointer<QTcpSocket> client(socket);
    m_store.run(
        [filter = *filter](ResultsStore& store) {
            QString error;
            LabReply reply;
            if (!store.select(
                    filter,
                    [&](const RunRecord& run) {
                        // The runs are copied into the reply, since the references are only good
                        // during the selection while the drawing happens later.
                        reply.runs.push_back(run);
                        return true;
                    },
                    &error))
                return storeFailure(error);
            return reply;
        },
        this,
        [this, asked, client, kind, options, width = size[0],
         height = size[1]](const LabReply& reply) {
            // Asking for the client here saves the drawing when nobody is left to receive it;
            // answerStore then ends in respond(), which ignores a null socket.
            if (reply.storeDown || !client)
                return answerStore(asked, client, reply);
            const LabLanguage language(asked.language);
            ChartData chart;
            // The last branch may read *options unchecked, because a result chart without options
            // has already been refused with a 400.
            if (kind == QLatin1String("blank"))
                chart = ChartData::blank(reply.runs);
            else if (kind == QLatin1String("spread"))
                chart = ChartData::spread(reply.runs, m_options.limits);
            else
                chart = ChartData::result(reply.runs, *options);
            ChartView view;
            view.resize(width, height);
            view.setChart(chart);
            // The picture is written to memory first, so a failure can still be answered with a
            // 500 in place of a broken image.
            QBuffer svg;
            svg.open(QIODevice::WriteOnly);
            if (!view.writeSvg(&svg, width, height))
                return refuse(asked, client, 500,
                              QCoreApplication::translate("LabServer", "图表无法绘制"));
            respond(client, 200, "image/svg+xml", svg.data(), asked.head, asked.close);
        });
}

// Turns the connection into an event stream: the headers carry no Content-Length, and the socket
// stays open and is remembered for broadcast. It writes its headers itself, since respond() would
// announce a length.
void LabServer::openStream(const Asked& asked, QTcpSocket* socket) {
    // Streams that ended are forgotten first.
    m_streams.removeIf([](const QPointer<QTcpSocket>& stream) {
        return !stream || stream->state() != QAbstractSocket::ConnectedState;
    });
    // Counted after the ended ones are gone, so closed pages do not use up places. Retry-After
    // suggests a wait of ten seconds.
    if (m_streams.size() >= m_options.maxStreams)
        return respond(socket, 503, kText,
                       QCoreApplication::translate("LabServer", "打开的事件流过多").toUtf8() + '\n',
                       asked.head, asked.close, {{"Retry-After", "10"}});
    // X-Accel-Buffering: no asks a reverse proxy that knows the header to pass events on at once
    // and not collect them.
    QByteArray bytes = "HTTP/1.1 200 OK\r\n" + commonHeaders() +
                       "Content-Type: text/event-stream; charset=utf-8\r\n"
                       "X-Accel-Buffering: no\r\n";
    // A HEAD request gets the headers only; its socket is not added to m_streams and takes no
    // place there.
    if (asked.head) {
        socket->write(bytes + "Content-Length: 0\r\n\r\n");
        return;
    }
    bytes += "Connection: keep-alive\r\n\r\n";
    // Tells the browser to wait 2000 ms before it connects again after a break.
    bytes += "retry: 2000\n\n";
    // The first three events give the full present state, so a page that connects anew has missed
    // nothing that it still needs, and later events only have to report changes.
    bytes += serverSentEvent(
        "hello", QJsonObject{{QStringLiteral("lang"), asked.language == Language::English
                                                          ? QStringLiteral("en")
                                                          : QStringLiteral("zh")}});
    bytes +=
        serverSentEvent("store", QJsonObject{{QStringLiteral("reachable"), m_store.reachable()},
                                             {QStringLiteral("error"), m_store.error()}});
    bytes += serverSentEvent("stations", stationsObject());
    socket->write(bytes);
    // Added after the opening bytes are written, so no broadcast can get in front of the headers.
    // The list holds QPointers and does not own the sockets.
    m_streams.append(socket);
}

// Works on its own copy and adds `online` and `lastSeen`. The flag is true only for the moment of
// sending and grows old with it; `lastSeen` lets the page work it out again later.
QJsonObject LabServer::stationWithAge(QJsonObject station) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime heartbeat = QDateTime::fromString(
        station.value(QStringLiteral("heartbeatAt")).toString(), Qt::ISODateWithMs);
    // The limit itself still counts as online: with offlineAfterSeconds at 30, a heartbeat 30
    // seconds old passes and one of 31 does not. A missing or unreadable heartbeat means offline.
    const bool online =
        heartbeat.isValid() && heartbeat.secsTo(now) <= m_options.offlineAfterSeconds;
    station.insert(QStringLiteral("online"), online);
    // Without a heartbeatAt the value is undefined, and insert() then leaves `lastSeen` out of the
    // object.
    station.insert(QStringLiteral("lastSeen"), station.value(QStringLiteral("heartbeatAt")));
    return station;
}

// The one source for /api/stations and for the "stations" event, so both have the same shape. The
// keys are sorted to keep the stations in the same order from one answer to the next.
QJsonObject LabServer::stationsObject() const {
    QStringList keys = m_store.stations().keys();
    keys.sort();
    QJsonArray stations;
    for (const QString& key : keys)
        stations.append(stationWithAge(m_store.stations().value(key)));
    // `now` is the server's clock; measured against it, the age of a heartbeat does not depend on
    // the clock of the browser's machine.
    return QJsonObject{
        {QStringLiteral("now"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("store"), QJsonObject{{QStringLiteral("reachable"), m_store.reachable()},
                                              {QStringLiteral("error"), m_store.error()}}},
        {QStringLiteral("offlineAfterSeconds"), m_options.offlineAfterSeconds},
        {QStringLiteral("accounts"), m_store.hasAccounts()},
        {QStringLiteral("stations"), stations}};
}

// Writes the event and clears out the list in a single pass: the predicate returns true for
// streams to forget and writes to the others. It expects a complete event with its closing empty
// line.
void LabServer::broadcast(const QByteArray& event) {
    m_streams.removeIf([&event](const QPointer<QTcpSocket>& stream) {
        if (!stream || stream->state() != QAbstractSocket::ConnectedState)
            return true;
        // A client that does not read is not waited for.
        if (stream->bytesToWrite() > kStreamBacklogBytes) {
            // Logged before abort(), after which the socket no longer knows the address of its
            // peer.
            qCInfo(lcLab, "An event stream to %s is dropped: its client does not read",
                   qPrintable(stream->peerAddress().toString()));
            // abort() throws the queued bytes away and closes at once; disconnectFromHost() would
            // wait for them to be sent, which a client that does not read may never allow.
            stream->abort();
            return true;
        }
        stream->write(event);
        return false;
    });
}
