// zelv-lab's HTTP server: the lab view's page, its JSON, its charts and its
// event stream, read from the results store (LabStore) and never written to
// it. Only GET and HEAD are answered; every other method gets 405.
//
// Bad input is answered, never followed: a malformed query or an unknown
// filter gets 400, a path that climbs (a "." or ".." segment in any
// encoding) 400, an unknown path 404, a request over kMaxRequestBytes 413
// and the connection closed. Static files come from a fixed table of the
// program's resources, so no path reaches the disk.
//
// Event streams (/events) are kept to Options::maxStreams; a stream whose
// unsent bytes pass kStreamBacklogBytes (a client that does not read) is
// dropped, so no client holds up the others.
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/text/Language.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <functional>

class LabStore;
class ResultsStore;
struct LabReply;
class QTcpSocket;
class QTcpServer;

class LabServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr qint64 kStreamBacklogBytes = 256 * 1024;
    static constexpr int kKeepAliveMs = 15000;

    struct Options {
        int maxStreams = 200;
        int offlineAfterSeconds = 30;
        QByteArray token; // empty: no token asked for
        CheckLimits limits;
    };

    LabServer(LabStore& store, const Options& options, QObject* parent = nullptr);

    // HTTPS from now on, with the certificate and key in PEM files.
    bool useTls(const QString& certificateFile, const QString& keyFile, QString* error);
    // Listens; false with `error` when the address cannot be had.
    bool listenOn(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_port; }
    int streamCount() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Asked; // what a request asks, as the handlers need it
    void route(const Asked& asked, QTcpSocket* socket);
    // A short text for a request that is not served.
    void refuse(const Asked& asked, QTcpSocket* socket, int status, const QString& message);
    // Runs `job` on the store's thread and answers with its reply.
    void askStore(const Asked& asked, QTcpSocket* socket,
                  std::function<LabReply(ResultsStore&)> job);
    void answerStore(const Asked& asked, QTcpSocket* socket, const LabReply& reply);
    void serveRuns(const Asked& asked, QTcpSocket* socket, bool csv);
    void serveRun(const Asked& asked, QTcpSocket* socket, const QString& runId);
    void servePending(const Asked& asked, QTcpSocket* socket);
    void serveBlanks(const Asked& asked, QTcpSocket* socket);
    void serveChart(const Asked& asked, QTcpSocket* socket, const QString& kind);
    void openStream(const Asked& asked, QTcpSocket* socket);

    QJsonObject stationsObject() const;
    QJsonObject stationWithAge(QJsonObject station) const;
    void broadcast(const QByteArray& event);

    LabStore& m_store;
    Options m_options;
    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    QTcpServer* m_listener = nullptr;
    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_streams;
    QTimer m_keepAlive;
};

// One server-sent event.
QByteArray serverSentEvent(const QByteArray& name, const QJsonObject& data);
