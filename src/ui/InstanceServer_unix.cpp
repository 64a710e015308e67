#include "ui/InstanceServer.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A live server accepts at once (the system queues the connection even while
// the other copy is busy); the limit only guards against a hung peer.
constexpr int kConnectTimeoutMs = 1000;

// The socket file of a local server of this name, where Qt's local servers
// and sockets look for it: the name itself when it is a path, else the name
// in the temporary folder.
QByteArray socketPath(const QString& name) {
    return QFile::encodeName(
        name.startsWith(QLatin1Char('/')) ? name : QDir::tempPath() + QLatin1Char('/') + name);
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

InstanceServer::InstanceServer(const QString& name) : m_name(name) {}

InstanceServer::~InstanceServer() {
    close();
}

InstanceServer::Outcome InstanceServer::listen() {
    const QByteArray path = socketPath(m_name);
    sockaddr_un address;
    if (!addressOf(path, address))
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
        ::unlink(path.constData());
        return Outcome::Failed;
    }
    m_socket = fd;
    // A probe only needs the connection to be accepted; nothing is exchanged.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    m_listener.reset(notifier);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        int peer;
        while ((peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
            ::close(peer);
    });
    return Outcome::Listening;
}

bool InstanceServer::isListening() const {
    return m_socket >= 0;
}

void InstanceServer::removeStale() {
    ::unlink(socketPath(m_name).constData());
}

bool InstanceServer::answers(const QString& name) {
    sockaddr_un address;
    if (!addressOf(socketPath(name), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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

void InstanceServer::close() {
    if (m_socket < 0)
        return;
    m_listener.reset();
    ::close(int(m_socket));
    ::unlink(socketPath(m_name).constData());
    m_socket = -1;
}
