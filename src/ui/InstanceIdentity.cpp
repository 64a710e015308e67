#include "ui/InstanceIdentity.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
// A live server accepts at once (the system queues the connection even while
// the other copy is busy); the limit only guards against a hung peer.
constexpr int kConnectTimeoutMs = 1000;
} // namespace

InstanceIdentity::InstanceIdentity(const QString& name, QObject* pParent)
    : QObject(pParent), m_name(name), m_server(new QLocalServer(this)) {
    // The socket keeps the default options on purpose: with access options
    // set, Qt creates the socket elsewhere and renames it into place, which
    // would silently take the name from a copy that is still running.
    connect(m_server, &QLocalServer::newConnection, this, &InstanceIdentity::onNewConnection);
}

InstanceIdentity::~InstanceIdentity() = default;

bool InstanceIdentity::listen() {
    if (m_server->isListening())
        return true;
    if (m_server->listen(m_name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    if (otherInstanceRunning(m_name))
        return false;
    // Left behind by a copy that did not end normally.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void InstanceIdentity::listenWhenFree() {
    if (listen())
        return;
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setInterval(1000);
        connect(m_retry, &QTimer::timeout, this, [this] {
            if (listen())
                m_retry->stop();
        });
    }
    m_retry->start();
}

bool InstanceIdentity::isListening() const {
    return m_server->isListening();
}

bool InstanceIdentity::otherInstanceRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

void InstanceIdentity::onNewConnection() {
    // A probe only needs the connection to be accepted; nothing is exchanged.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->abort();
        socket->deleteLater();
    }
}
