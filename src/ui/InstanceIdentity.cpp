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
    : QObject(pParent), m_strName(name), m_pServer(new QLocalServer(this)) {
    // The socket keeps the default options on purpose: with access options
    // set, Qt creates the socket elsewhere and renames it into place, which
    // would silently take the name from a copy that is still running.
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceIdentity::OnNewConnection);
}

InstanceIdentity::~InstanceIdentity() = default;

bool InstanceIdentity::Listen() {
    if (m_pServer->isListening())
        return true;
    if (m_pServer->listen(m_strName))
        return true;
    if (m_pServer->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    if (OtherInstanceRunning(m_strName))
        return false;
    // Left behind by a copy that did not end normally.
    QLocalServer::removeServer(m_strName);
    return m_pServer->listen(m_strName);
}

void InstanceIdentity::ListenWhenFree() {
    if (Listen())
        return;
    if (!m_pRetry) {
        m_pRetry = new QTimer(this);
        m_pRetry->setInterval(1000);
        connect(m_pRetry, &QTimer::timeout, this, [this] {
            if (Listen())
                m_pRetry->stop();
        });
    }
    m_pRetry->start();
}

bool InstanceIdentity::IsListening() const {
    return m_pServer->isListening();
}

bool InstanceIdentity::OtherInstanceRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

void InstanceIdentity::OnNewConnection() {
    // A probe only needs the connection to be accepted; nothing is exchanged.
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        socket->abort();
        socket->deleteLater();
    }
}
