#include "ui/InstanceIdentity.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QLocalServer>
#include <QLocalSocket>
#endif

namespace {
// A live server accepts at once (the system queues the connection even while
// the other copy is busy); the limit only guards against a hung peer.
constexpr int kConnectTimeoutMs = 1000;
} // namespace

#ifdef Q_OS_UNIX
namespace {
// The socket file of a local server of this name, where Qt's local servers
// and sockets look for it: the name itself when it is a path, else the name
// in the temporary folder.
QByteArray socketPath(const QString& name) {
    return QFile::encodeName(name.startsWith(QLatin1Char('/')) ? name
                                                                 : QDir::tempPath() + QLatin1Char('/') + name);
}

bool addressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}
} // namespace

class InstanceIdentity::Server {
public:
    explicit Server(const QString& name) : m_path(socketPath(name)) {}
    ~Server() { close(); }

    enum class Outcome { Listening, NameInUse, Failed };

    Outcome listen() {
        sockaddr_un address;
        if (!addressOf(m_path, address))
            return Outcome::Failed;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Outcome::Failed;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EADDRINUSE ? Outcome::NameInUse : Outcome::Failed;
        }
        if (::listen(fd, 50) != 0) {
            ::close(fd);
            ::unlink(m_path.constData());
            return Outcome::Failed;
        }
        m_fd = fd;
        // A probe only needs the connection to be accepted; nothing is exchanged.
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [fd] {
            int peer;
            while ((peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
                ::close(peer);
        });
        return Outcome::Listening;
    }

    bool isListening() const { return m_fd >= 0; }

    // Removes a socket file that no live copy answers on.
    void removeStale() { ::unlink(m_path.constData()); }

    static bool answers(const QString& name) {
        sockaddr_un address;
        if (!addressOf(socketPath(name), address))
            return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (!connected && (errno == EINPROGRESS || errno == EAGAIN)) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            connected = ::poll(&wait, 1, kConnectTimeoutMs) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        ::close(fd);
        return connected;
    }

private:
    void close() {
        if (m_fd < 0)
            return;
        m_notifier.reset();
        ::close(m_fd);
        ::unlink(m_path.constData());
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
#else
class InstanceIdentity::Server {
public:
    explicit Server(const QString& name) : m_name(name) {
        // The socket keeps the default options on purpose: with access
        // options set, Qt creates the socket elsewhere and renames it into
        // place, which would silently take the name from a copy still running.
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    enum class Outcome { Listening, NameInUse, Failed };

    Outcome listen() {
        if (m_server.listen(m_name))
            return Outcome::Listening;
        return m_server.serverError() == QAbstractSocket::AddressInUseError ? Outcome::NameInUse
                                                                            : Outcome::Failed;
    }

    bool isListening() const { return m_server.isListening(); }
    void removeStale() { QLocalServer::removeServer(m_name); }

    static bool answers(const QString& name) {
        QLocalSocket socket;
        socket.connectToServer(name);
        const bool connected = socket.waitForConnected(kConnectTimeoutMs);
        socket.abort();
        return connected;
    }

private:
    QString m_name;
    QLocalServer m_server;
};
#endif

InstanceIdentity::InstanceIdentity(const QString& name, QObject* pParent)
    : QObject(pParent), m_name(name), m_server(std::make_unique<Server>(name)) {}

InstanceIdentity::~InstanceIdentity() = default;

bool InstanceIdentity::listen() {
    if (m_server->isListening())
        return true;
    switch (m_server->listen()) {
    case Server::Outcome::Listening:
        return true;
    case Server::Outcome::Failed:
        return false;
    case Server::Outcome::NameInUse:
        break;
    }
    if (otherInstanceRunning(m_name))
        return false;
    // Left behind by a copy that did not end normally.
    m_server->removeStale();
    return m_server->listen() == Server::Outcome::Listening;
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
    return Server::answers(name);
}
