#include "core/link/SerialChannel.h"

#include "core/link/ProtocolTrace.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <cstring>

// Traces are off unless asked for: QT_LOGGING_RULES="zelv.*.debug=true".
Q_LOGGING_CATEGORY(lcLink, "zelv.link", QtInfoMsg)

namespace {
// Times on the monitor's clock are in nanoseconds: a block is cut as soon as
// its pause has passed, not up to a millisecond later.
constexpr qint64 kMs = 1'000'000;
constexpr qint64 kBlockPauseNs = 200 * kMs;  // a longer pause between two bytes ends a block
constexpr qint64 kBlockLimitNs = 4136 * kMs; // 1 ms per byte of a full read plus 40 ms
constexpr qsizetype kBlockBytes = 4096;
} // namespace

// The monitor: the body of the monitor thread. The device belongs to it from
// StartMonitor until the loop ends. It waits on the device (and its wake-up)
// with the time left to the next block cut or write time-out, cuts blocks and
// writes the requests one by one.
class SerialMonitor {
public:
    SerialMonitor(SerialChannel* channel, SerialDevice* device)
        : m_channel(channel), m_device(device) {}
    SerialMonitor(const SerialMonitor&) = delete;
    SerialMonitor& operator=(const SerialMonitor&) = delete;

    // Any thread: a send request is waiting, or the loop is to end.
    void wake() { m_device->wake(); }
    void requestStop() {
        m_stop = true;
        wake();
    }

    void Run() {
        m_clock.start();
        m_reading = m_channel->m_eventMask & EV_RXCHAR;
        m_device->purge();
        m_channel->m_monitorRunning = true;
        QString lost;
        while (!m_stop.load()) {
            // Requests queued before the monitor ran go out first, in call order.
            startNextWrite();
            const SerialDevice::Activity activity = m_device->wait(nsToNextDeadline(), m_reading);
            receive(activity.received);
            if (!activity.lost.isEmpty()) {
                lost = activity.lost;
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
        m_device->close();
        if (!lost.isEmpty()) {
            m_channel->m_lineLost = true;
            qCDebug(lcLink, "Line lost: %s\n", qPrintable(lost));
            emit m_channel->lineLost(lost);
        }
        m_channel->m_monitorRunning = false;
    }

private:
    // Writes every request still queued, in call order, each until it has
    // gone out or its write time-out has passed, within kDrainLimitNs in all.
    // The port is closing: a line that fails meanwhile ends the writing and
    // is not reported as lost.
    void writeQueued() {
        const qint64 until = m_clock.nsecsElapsed() + kDrainLimitNs;
        for (;;) {
            startNextWrite();
            if (!m_writing)
                return;
            const qint64 now = m_clock.nsecsElapsed();
            if (now >= until)
                return;
            const SerialDevice::Activity activity =
                m_device->wait(std::min(until, m_writeDeadline) - now, m_reading);
            receive(activity.received);
            if (!activity.lost.isEmpty())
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

    // Bytes of one wait: timed when the wait returned.
    void receive(const QByteArray& bytes) {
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
        if (!m_device->write(request))
            return; // the next wait reports the line lost
        if (ProtocolTrace* trace = m_channel->m_trace.load())
            trace->record(TraceDirection::Sent, request);
        m_writing = true;
        m_writeSize = request.size();
        // Write time-out of the line: (19200 / baud) ms per byte plus 5 ms,
        // with room to spare for a loaded machine.
        const int perByte = 19200 / std::max<qint32>(1, qint32(m_channel->m_lineSettings.baudRate));
        m_writeDeadline =
            m_clock.nsecsElapsed() + std::max(1000, perByte * int(request.size()) + 5) * kMs;
    }

    void checkWrite() {
        if (!m_writing)
            return;
        const qint64 left = m_device->bytesToWrite();
        if (left > 0 && m_clock.nsecsElapsed() < m_writeDeadline)
            return;
        m_writing = false;
        // What is left stays queued ahead of the next request.
        if (left > 0)
            qCDebug(lcLink, "WARNING: WriteFile() error.. Bytes Sent: %d; Message Length: %d\n",
                    int(m_writeSize - left), int(m_writeSize));
    }

    static constexpr qint64 kDrainLimitNs = 1000 * kMs;

    SerialChannel* m_channel;
    SerialDevice* m_device;
    std::atomic<bool> m_stop{false};
    bool m_reading = false;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    qint64 m_blockStart = 0;  // when the block's first bytes were read (ns)
    qint64 m_lastArrival = 0; // when its latest bytes were read (ns)
    bool m_writing = false;
    qint64 m_writeSize = 0;
    qint64 m_writeDeadline = 0; // ns
};

SerialChannel::SerialChannel() = default;

SerialChannel::~SerialChannel() {
    // Closing writes what is still queued first.
    if (m_device)
        close();
}

QString SerialChannel::deviceForPort(unsigned portnr) {
    // A pseudo-terminal, an adapter or another port stands in when named.
    const QByteArray named = qgetenv(QByteArray("ZELV_COM") + QByteArray::number(portnr));
    if (!named.isEmpty())
        return QString::fromLocal8Bit(named);
    return SerialDevice::defaultNameForPort(portnr);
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

    if (m_device) {
        m_device->close();
        m_device.reset();
    }

    auto device = SerialDevice::create();
    QString error;
    if (!device->open(deviceForPort(portnr), error))
        return false;
    m_device = std::move(device);

    QString call;
    if (!m_device->configure({baud, parity, dataBits, stopBits}, call, error))
        reportFailure(call, error);
    m_lineSettings = m_device->lineSettings();
    m_device->purge();
    qCDebug(lcLink,
            "Initialisation for communicationport %d completed.\nUse Startmonitor to "
            "communicate.\n",
            int(portnr));
    return true;
}

bool SerialChannel::startMonitor() {
    if (!m_device || m_monitorThread || m_lineLost)
        return false;
    m_monitor = new SerialMonitor(this, m_device.get());
    m_monitorThread = QThread::create([monitor = m_monitor] { monitor->Run(); });
    m_device->handOver(m_monitorThread);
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
    return m_device != nullptr && !m_lineLost;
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
    // The monitor closed the device in its own thread.
    m_device.reset();
}

bool SerialChannel::close() {
    if (!m_device)
        return true;
    if (m_monitorThread) {
        stopMonitor();
        qCDebug(lcLink, "Thread ended\n");
        return true;
    }
    m_device->close();
    m_device.reset();
    return true;
}

void SerialChannel::reportFailure(const QString& operation, const QString& errorText) {
    emit failureReported(
        QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
            .arg(operation, errorText)
            .arg(m_portNumber));
}
