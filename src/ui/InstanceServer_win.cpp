#include "ui/InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {
// A live server accepts at once; the limit only guards against a hung peer.
constexpr int kConnectTimeoutMs = 1000;

QLocalServer* serverOf(const std::unique_ptr<QObject>& listener) {
    return static_cast<QLocalServer*>(listener.get());
}
} // namespace

InstanceServer::InstanceServer(const QString& name) : m_name(name) {
    // The server keeps the default options on purpose: with access options
    // set, Qt would create it elsewhere and rename it into place, silently
    // taking the name from a copy still running.
    auto* server = new QLocalServer;
    m_listener.reset(server);
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

InstanceServer::~InstanceServer() {
    close();
}

InstanceServer::Outcome InstanceServer::listen() {
    QLocalServer* server = serverOf(m_listener);
    if (server->listen(m_name))
        return Outcome::Listening;
    return server->serverError() == QAbstractSocket::AddressInUseError ? Outcome::NameInUse
                                                                       : Outcome::Failed;
}

bool InstanceServer::isListening() const {
    return serverOf(m_listener)->isListening();
}

void InstanceServer::removeStale() {
    QLocalServer::removeServer(m_name);
}

bool InstanceServer::answers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

void InstanceServer::close() {
    serverOf(m_listener)->close();
}
