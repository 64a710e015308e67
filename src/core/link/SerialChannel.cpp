#include "core/link/SerialChannel.h"

#include "core/link/ProtocolTrace.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

// Traces are off unless asked for: QT_LOGGING_RULES="zelv.*.debug=true".
Q_LOGGING_CATEGORY(lcLink, "zelv.link", QtInfoMsg)

namespace {
// Times on the monitor's clock are in nanoseconds: a block is cut as soon as
// its pause has passed, not up to a millisecond later.
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kBlockPauseNs = 200 * kMs;  // a longer pause between two bytes ends a block
constexpr qint64 kBlockLimitNs = 4136 * kMs; // 1 ms per byte of a full read plus 40 ms
constexpr qsizetype kBlockBytes = 4096;

QSerialPort::Parity parityFromLetter(char letter, bool& ok) {
    ok = true;
    switch (letter) {
    case 'N':
    case 'n':
        return QSerialPort::NoParity;
    case 'O':
    case 'o':
        return QSerialPort::OddParity;
    case 'E':
    case 'e':
        return QSerialPort::EvenParity;
    case 'M':
    case 'm':
        return QSerialPort::MarkParity;
    case 'S':
    case 's':
        return QSerialPort::SpaceParity;
    default:
        ok = false;
        return QSerialPort::NoParity;
    }
}

quint8 parityCode(QSerialPort::Parity parity) {
    switch (parity) {
    case QSerialPort::OddParity:
        return 1;
    case QSerialPort::EvenParity:
        return 2;
    case QSerialPort::MarkParity:
        return 3;
    case QSerialPort::SpaceParity:
        return 4;
    default:
        return 0;
    }
}

quint8 stopBitsCode(QSerialPort::StopBits stopBits) {
    switch (stopBits) {
    case QSerialPort::OneAndHalfStop:
        return 1;
    case QSerialPort::TwoStop:
        return 2;
    default:
        return 0;
    }
}
} // namespace

// The monitor: the body of the monitor thread. The QSerialPort belongs to it
// from StartMonitor until the loop ends. The thread runs no event loop, so the
// port's own notifiers never fire: every read and write happens in this loop,
// which waits on the device and on its wake-up with the time left to the next
// block cut or write time-out.
class SerialMonitor {
public:
    SerialMonitor(SerialChannel* channel, QSerialPort* port) : m_channel(channel), m_port(port) {
#ifdef Q_OS_UNIX
        if (::pipe(m_wake) == 0) {
            for (int fd : m_wake) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        } else {
            m_wake[0] = m_wake[1] = -1;
        }
#endif
    }
    ~SerialMonitor() {
#ifdef Q_OS_UNIX
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
#endif
    }
    SerialMonitor(const SerialMonitor&) = delete;
    SerialMonitor& operator=(const SerialMonitor&) = delete;

    // Any thread: a send request is waiting, or the loop is to end.
    void wake() {
#ifdef Q_OS_UNIX
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
#endif
    }
    void requestStop() {
        m_stop = true;
        wake();
    }

    void Run() {
        m_clock.start();
        if (m_channel->m_eventMask & EV_RXCHAR)
            QObject::connect(
                m_port, &QSerialPort::readyRead, m_port, [this] { receive(); },
                Qt::DirectConnection);
        m_port->clear(QSerialPort::AllDirections);
        m_port->clearError();
        m_channel->m_monitorRunning = true;
        QString lost;
        while (!m_stop.load()) {
            // Requests queued before the monitor ran go out first, in call order.
            startNextWrite();
            const Readiness ready = wait(nsToNextDeadline());
            if (ready.readable)
                m_port->waitForReadyRead(0);
            if (ready.writable && m_port->bytesToWrite() > 0)
                m_port->waitForBytesWritten(0);
            if (lineFailed(lost))
                break;
            if (ready.hungUp) {
                lost = QStringLiteral("the device hung up");
                break;
            }
            cutWhenDue();
            checkWrite();
        }
        // Requests queued before the stop go out before the port closes: the
        // StopRuns of the runs ended as the program closes reach the
        // instrument.
        if (lost.isEmpty())
            writeQueued();
        // What arrived before the stop or the loss is handed over whole.
        deliver(m_pending.size());
        m_port->close();
        delete m_port;
        m_port = nullptr;
        if (!lost.isEmpty()) {
            m_channel->m_lineLost = true;
            qCDebug(lcLink, "Line lost: %s\n", qPrintable(lost));
            emit m_channel->lineLost(lost);
        }
        m_channel->m_monitorRunning = false;
    }

private:
    struct Readiness {
        bool readable = false;
        bool writable = false;
        bool hungUp = false;
    };

    // Waits up to `timeoutNs` (-1: as long as it takes) for the device or a
    // request.
    Readiness wait(qint64 timeoutNs) {
        Readiness ready;
#ifdef Q_OS_UNIX
        const bool reading = m_channel->m_eventMask & EV_RXCHAR;
        pollfd fds[2] = {
            {int(m_port->handle()),
             short((reading ? POLLIN : 0) | (m_port->bytesToWrite() > 0 ? POLLOUT : 0)), 0},
            {m_wake[0], POLLIN, 0}};
        // Without a wake-up pipe, requests are looked at every slice.
        const bool waking = m_wake[0] >= 0;
        const qint64 limit =
            waking || (timeoutNs >= 0 && timeoutNs < kSliceNs) ? timeoutNs : kSliceNs;
        const timespec span{time_t(limit / 1'000'000'000), long(limit % 1'000'000'000)};
        if (::ppoll(fds, waking ? 2 : 1, limit < 0 ? nullptr : &span, nullptr) <= 0)
            return ready;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        // A hung-up device stays readable for ever; bytes still waiting in
        // it are read first.
        ready.readable = fds[0].revents & POLLIN;
        ready.writable = fds[0].revents & POLLOUT;
        ready.hungUp = fds[0].revents & (POLLHUP | POLLERR | POLLNVAL);
#else
        // No common wait on the device and a wake-up here: the wait is cut
        // into short slices, and each slice reads or writes what it can.
        const int slice =
            int(timeoutNs < 0 ? kSliceNs / kMs : (std::min(timeoutNs, kSliceNs) + kMs - 1) / kMs);
        if (m_port->bytesToWrite() > 0)
            m_port->waitForBytesWritten(slice);
        else
            m_port->waitForReadyRead(slice);
#endif
        return ready;
    }

    // Writes every request still queued, in call order, each until it has
    // gone out or its write time-out has passed, within kDrainLimitNs in all.
    // The port is closing: a line that fails meanwhile ends the writing and
    // is not reported as lost.
    void writeQueued() {
        QString failure;
        const qint64 until = m_clock.nsecsElapsed() + kDrainLimitNs;
        for (;;) {
            startNextWrite();
            if (!m_writing)
                return;
            const qint64 now = m_clock.nsecsElapsed();
            if (now >= until)
                return;
            const Readiness ready = wait(std::min(until, m_writeDeadline) - now);
            if (ready.readable)
                m_port->waitForReadyRead(0);
            if (ready.writable && m_port->bytesToWrite() > 0)
                m_port->waitForBytesWritten(0);
            if (lineFailed(failure) || ready.hungUp)
                return;
            checkWrite();
        }
    }

    // The time to the next block cut or write time-out; -1 when none is due.
    qint64 nsToNextDeadline() const {
        const qint64 now = m_clock.nsecsElapsed();
        qint64 due = -1;
        if (!m_pending.isEmpty())
            due = std::min(m_lastArrival + kBlockPauseNs + 1, m_blockStart + kBlockLimitNs);
        if (m_writing)
            due = due < 0 ? m_writeDeadline : std::min(due, m_writeDeadline);
        return due < 0 ? -1 : std::max<qint64>(0, due - now);
    }

    bool lineFailed(QString& reason) {
        switch (m_port->error()) {
        case QSerialPort::NoError:
            return false;
        case QSerialPort::TimeoutError:
        case QSerialPort::UnsupportedOperationError:
            m_port->clearError();
            return false;
        default:
            reason = m_port->errorString();
            return true;
        }
    }

    // Runs for every read the port makes, at once.
    void receive() {
        const QByteArray bytes = m_port->readAll();
        if (bytes.isEmpty())
            return;
        // A pause or the block's time that ran out before these bytes came
        // ends the block, however late the loop got round to it.
        cutWhenDue();
        const qint64 now = m_clock.nsecsElapsed();
        if (m_pending.isEmpty())
            m_blockStart = now;
        m_pending.append(bytes);
        m_lastArrival = now;
        while (m_pending.size() >= kBlockBytes) {
            deliver(kBlockBytes);
            m_blockStart = now; // what is left begins the next block
        }
    }

    void cutWhenDue() {
        if (m_pending.isEmpty())
            return;
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_lastArrival > kBlockPauseNs || now - m_blockStart >= kBlockLimitNs)
            deliver(m_pending.size());
    }

    void deliver(qsizetype count) {
        if (count <= 0)
            return;
        const QByteArray block = m_pending.left(count);
        m_pending.remove(0, count);
        emit m_channel->blockReceived(block, int(m_channel->m_portNumber));
        if (ProtocolTrace* trace = m_channel->m_trace.load())
            trace->record(TraceDirection::Received, block);
    }

    // Each request is a write of its own: the next one starts when the last
    // has gone out or its write time-out has passed.
    void startNextWrite() {
        if (m_writing)
            return;
        QByteArray request;
        if (!m_channel->takeRequest(request))
            return;
        const qint64 queued = m_port->write(request);
        if (queued < 0)
            return; // the port's error ends the loop
        if (ProtocolTrace* trace = m_channel->m_trace.load())
            trace->record(TraceDirection::Sent, request);
        m_writing = true;
        m_writeSize = request.size();
        // Write time-out of the line: (19200 / baud) ms per byte plus 5 ms,
        // with room to spare for a loaded machine.
        const int perByte = 19200 / std::max<qint32>(1, m_port->baudRate());
        m_writeDeadline =
            m_clock.nsecsElapsed() + std::max(1000, perByte * int(request.size()) + 5) * kMs;
    }

    void checkWrite() {
        if (!m_writing)
            return;
        const qint64 left = m_port->bytesToWrite();
        if (left > 0 && m_clock.nsecsElapsed() < m_writeDeadline)
            return;
        m_writing = false;
        // What is left stays queued ahead of the next request.
        if (left > 0)
            qCDebug(lcLink, "WARNING: WriteFile() error.. Bytes Sent: %d; Message Length: %d\n",
                    int(m_writeSize - left), int(m_writeSize));
    }

    static constexpr qint64 kSliceNs = 20 * kMs;
    static constexpr qint64 kDrainLimitNs = 1000 * kMs;

    SerialChannel* m_channel;
    QSerialPort* m_port;
    std::atomic<bool> m_stop{false};
    QElapsedTimer m_clock;
    QByteArray m_pending;
    qint64 m_blockStart = 0;  // when the block's first bytes were read (ns)
    qint64 m_lastArrival = 0; // when its latest bytes were read (ns)
    bool m_writing = false;
    qint64 m_writeSize = 0;
    qint64 m_writeDeadline = 0; // ns
#ifdef Q_OS_UNIX
    int m_wake[2] = {-1, -1};
#endif
};

SerialChannel::SerialChannel() = default;

SerialChannel::~SerialChannel() {
    // Closing writes what is still queued first.
    if (m_comm)
        close();
}

QString SerialChannel::deviceForPort(unsigned portnr) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portnr);
#else
    const QByteArray fromEnv = qgetenv(QByteArray("ZELV_COM") + QByteArray::number(portnr));
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QStringLiteral("/dev/ttyS%1").arg(int(portnr) - 1);
#endif
}

bool SerialChannel::open(QObject* pPortOwner, unsigned portnr, quint32 baud, char parity,
                         int dataBits, int stopBits, quint32 eventMask, int sendBufferSize) {
    Q_ASSERT(pPortOwner != nullptr);
    Q_ASSERT(portnr >= 1 && portnr <= 4);
    if (m_monitorThread) {
        stopMonitor();
        qCDebug(lcLink, "Thread ended\n");
    }
    m_ownerWnd = pPortOwner;
    {
        QMutexLocker lock(&m_lockSend);
        m_sendQueue.clear();
    }
    m_lineLost = false;
    m_portNumber = portnr;
    m_sendBufferSize = sendBufferSize;
    m_eventMask = eventMask;

    if (m_comm) {
        m_comm->close();
        delete m_comm;
        m_comm = nullptr;
    }

    auto* port = new QSerialPort;
    port->setPortName(deviceForPort(portnr));
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        return false;
    }
    m_comm = port;

    bool parityOk = false;
    const QSerialPort::Parity qparity = parityFromLetter(parity, parityOk);
    const bool dataOk = dataBits >= 5 && dataBits <= 8;
    const bool stopOk = stopBits == 1 || stopBits == 2;
    if (!parityOk || !dataOk || !stopOk) {
        reportFailure(QStringLiteral("BuildCommDCB()"), QStringLiteral("Invalid line settings"));
    } else if (!port->setBaudRate(qint32(baud)) ||
               !port->setDataBits(QSerialPort::DataBits(dataBits)) || !port->setParity(qparity) ||
               !port->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)) {
        reportFailure(QStringLiteral("SetCommState()"), port->errorString());
    } else {
        // Request-to-send is held on while the port is open. A pseudo-terminal
        // has no modem lines, so a refusal here is not a failure of the line.
        port->setRequestToSend(true);
    }
    port->clearError();

    m_lineSettings.baudRate = quint32(port->baudRate());
    m_lineSettings.dataBits = quint8(port->dataBits());
    m_lineSettings.parity = parityCode(port->parity());
    m_lineSettings.stopBits = stopBitsCode(port->stopBits());
    m_lineSettings.inXonXoff = port->flowControl() == QSerialPort::SoftwareControl;

    port->clear(QSerialPort::AllDirections);
    qCDebug(lcLink,
            "Initialisation for communicationport %d completed.\nUse Startmonitor to "
            "communicate.\n",
            int(portnr));
    return true;
}

bool SerialChannel::startMonitor() {
    if (!m_comm || m_monitorThread || m_lineLost)
        return false;
    m_monitor = new SerialMonitor(this, m_comm);
    m_monitorThread = QThread::create([monitor = m_monitor] { monitor->Run(); });
    m_comm->moveToThread(m_monitorThread);
    m_monitorThread->start(QThread::LowPriority);
    qCDebug(lcLink, "Thread started\n");
    return true;
}

void SerialChannel::send(const void* bytes, int length) {
    const auto* data = static_cast<const char*>(bytes);
    if (length < 0)
        length = int(std::strlen(data));
    QByteArray request(data, length);
    QString trace;
    for (char c : request)
        trace += QString::number(int(static_cast<signed char>(c))) + QStringLiteral("  ");
    qCDebug(lcLink).noquote() << trace;
    // Nothing can go out while the line is down; the link starts afresh
    // when it is back.
    if (!isOpen())
        return;
    {
        QMutexLocker lock(&m_lockSend);
        m_sendQueue.push_back(request);
    }
    if (m_monitor)
        m_monitor->wake();
}

bool SerialChannel::takeRequest(QByteArray& request) {
    QMutexLocker lock(&m_lockSend);
    if (m_sendQueue.empty())
        return false;
    request = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
    return true;
}

SerialChannel::LineSettings SerialChannel::getLineSettings() const {
    return m_lineSettings;
}

bool SerialChannel::isOpen() const {
    return m_comm != nullptr && !m_lineLost;
}

void SerialChannel::stopMonitor() {
    m_monitor->requestStop();
    if (!m_monitorThread->wait(3000)) {
        qCDebug(lcLink, "Terminate thread error!\n");
        m_monitorThread->terminate();
        m_monitorThread->wait();
        m_monitorRunning = false;
    }
    delete m_monitor;
    m_monitor = nullptr;
    delete m_monitorThread;
    m_monitorThread = nullptr;
    // The monitor closed and released the device in its own thread.
    m_comm = nullptr;
}

bool SerialChannel::close() {
    if (!m_comm)
        return true;
    if (m_monitorThread) {
        stopMonitor();
        qCDebug(lcLink, "Thread ended\n");
        return true;
    }
    m_comm->close();
    delete m_comm;
    m_comm = nullptr;
    return true;
}

void SerialChannel::reportFailure(const QString& operation, const QString& errorText) {
    emit failureReported(
        QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
            .arg(operation, errorText)
            .arg(m_portNumber));
}
