/*
 * Runs a serial line in a thread of its own and cuts the incoming bytes into blocks. Open() sets
 * the device up in the caller's thread; StartMonitor() then moves it to a new thread, where
 * CSerialMonitor does the reading and writing until Close() or another Open() stops it. Send()
 * queues a copy under m_lockSend and wakes the monitor, which takes one request at a time.
 * Received bytes gather in m_pending and leave through BlockReceived when the line pauses, the
 * block has lasted too long or it is full.
 */
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

// Traces are off unless asked for: QT_LOGGING_RULES="zelv.*.debug=true".
Q_LOGGING_CATEGORY(lcLink, "zelv.link", QtInfoMsg)

namespace {
constexpr int kBlockPauseMs = 200;  // a longer pause between two bytes ends a block
constexpr int kBlockLimitMs = 4136; // 1 ms per byte of a full read plus 40 ms
// kBlockLimitMs is figured from this (4096 × 1 + 40 = 4136), so the two change together.
constexpr qsizetype kBlockBytes = 4096;

// An unknown letter also returns NoParity, which is a valid setting too, so `ok` is what tells the
// two apart.
QSerialPort::Parity ParityFromLetter(char letter, bool& ok) {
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

// These numbers are not Qt's enum values (OddParity is 3 there), so a cast would not do.
quint8 ParityCode(QSerialPort::Parity parity) {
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

// One stop bit is 0 here but 1 in Qt's enum.
quint8 StopBitsCode(QSerialPort::StopBits stopBits) {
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

// The monitor: lives in the monitor thread together with the QSerialPort.
class CSerialMonitor : public QObject {
public:
    CSerialMonitor(CSerialPort* channel, QSerialPort* port) : m_channel(channel), m_port(port) {}

    // Runs in the monitor thread, called by QThread::started, so the timers belong to the event
    // loop that fires them.
    void Start() {
        // Drops what arrived before anyone was listening, so the first block does not begin with
        // old bytes.
        m_port->clear(QSerialPort::AllDirections);
        m_pause = new QTimer(this);
        m_pause->setSingleShot(true);
        m_pause->setTimerType(Qt::PreciseTimer);
        m_pause->setInterval(kBlockPauseMs);
        m_limit = new QTimer(this);
        m_limit->setSingleShot(true);
        m_limit->setTimerType(Qt::PreciseTimer);
        m_limit->setInterval(kBlockLimitMs);
        QObject::connect(m_pause, &QTimer::timeout, this, [this] { Deliver(m_pending.size()); });
        QObject::connect(m_limit, &QTimer::timeout, this, [this] { Deliver(m_pending.size()); });
        // Without EV_RXCHAR in the mask nothing is read, and the monitor only writes and watches
        // for errors.
        if (m_channel->m_dwEventMask & EV_RXCHAR)
            QObject::connect(m_port, &QSerialPort::readyRead, this, [this] { Receive(); });
        QObject::connect(m_port, &QSerialPort::errorOccurred, this,
                         [this](QSerialPort::SerialPortError error) { OnError(error); });
        m_channel->m_bMonitorRunning = true;
        // Requests queued before the monitor ran go out now, in call order.
        Transmit();
    }

    // Sends one request per call and posts itself again for the rest, so that reads and timers get
    // their turn in between. Send() posts a call per request as well; a surplus call finds the
    // queue empty and returns.
    void Transmit() {
        QByteArray request;
        bool more = false;
        if (!m_channel->TakeRequest(request, more) || !m_port)
            return;
        const qint64 queued = m_port->write(request);
        if (queued < 0) {
            m_channel->ReportFailure(QStringLiteral("WriteFile()"), m_port->errorString());
        } else {
            // Write time-out of the line: (19200 / baud) ms per byte plus 5 ms,
            // with room to spare for a loaded machine.
            const int perByte = 19200 / std::max<qint32>(1, m_port->baudRate());
            // At 9600 baud a byte counts 2 ms: 10 bytes give 25 ms, so the floor of 1000 ms
            // applies, while 600 bytes give 1205 ms. Above 19200 baud the division gives 0 and the
            // floor applies too.
            const int timeout = std::max(1000, perByte * int(request.size()) + 5);
            // Blocks the monitor thread until the buffer is empty or a wait fails by time-out or
            // error. The block timers cannot fire meanwhile.
            while (m_port->bytesToWrite() > 0 && m_port->waitForBytesWritten(timeout)) {
            }
            const qint64 sent = queued - m_port->bytesToWrite();
            if (sent < request.size())
                qCDebug(lcLink, "WARNING: WriteFile() error.. Bytes Sent: %d; Message Length: %d\n",
                        int(sent), int(request.size()));
        }
        if (more)
            QMetaObject::invokeMethod(
                this, [this] { Transmit(); }, Qt::QueuedConnection);
    }

    // Runs in the monitor thread. Bytes still pending are delivered first, then the port is
    // deleted in the thread it lives in, and quit() comes last, since it lets the wait in
    // StopMonitor() return.
    void Stop() {
        Deliver(m_pending.size());
        if (m_port) {
            m_port->close();
            delete m_port;
            m_port = nullptr;
        }
        m_channel->m_bMonitorRunning = false;
        QThread::currentThread()->quit();
    }

private:
    void Receive() {
        const QByteArray bytes = m_port->readAll();
        if (bytes.isEmpty())
            return;
        // A successful read ends a series of failures, so the next error is reported again.
        m_failureShown = false;
        // The limit runs from a block's first bytes and is not restarted by later ones, whereas
        // the pause timer restarts with each read. Bytes trickling in with gaps under 200 ms are
        // therefore still delivered after 4136 ms.
        if (m_pending.isEmpty())
            m_limit->start();
        m_pending.append(bytes);
        // With 5000 bytes pending, 4096 go out as a block and 904 stay to begin the next.
        while (m_pending.size() >= kBlockBytes)
            Deliver(kBlockBytes);
        if (!m_pending.isEmpty())
            m_pause->start();
    }

    // Hands on the first `count` pending bytes as one block. With nothing pending it does nothing,
    // so Stop() and the timers may call it at any time.
    void Deliver(qsizetype count) {
        if (count <= 0)
            return;
        const QByteArray block = m_pending.left(count);
        m_pending.remove(0, count);
        m_pause->stop();
        if (m_pending.isEmpty())
            m_limit->stop();
        else
            m_limit->start(); // what is left begins the next block
        // Emitted in the monitor thread; a receiver living in another thread gets it through its
        // event loop with the default connection type.
        emit m_channel->BlockReceived(block, int(m_channel->m_nPortNumber));
    }

    void OnError(QSerialPort::SerialPortError error) {
        // clearError() below emits this signal again with NoError, which must end here. Time-outs
        // come from the wait in Transmit(), which logs a short write itself.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError ||
            error == QSerialPort::UnsupportedOperationError)
            return;
        // Fetched before clearError(), which resets the text.
        const QString text = m_port->errorString();
        m_port->clearError();
        if (!m_failureShown) {
            m_failureShown = true;
            const char* operation = error == QSerialPort::WriteError  ? "WriteFile()"
                                    : error == QSerialPort::ReadError ? "ReadFile()"
                                                                      : "WaitCommEvent()";
            m_channel->ReportFailure(QString::fromLatin1(operation), text);
        }
        if (error == QSerialPort::ResourceError) {
            // The device has gone (unplugged adapter, closed pseudo-terminal):
            // stop listening to it instead of spinning on its error.
            Deliver(m_pending.size());
            // The port object stays until Stop(), so IsOpen() still says true. Requests sent from
            // now on fail in write() and are reported from Transmit().
            m_port->close();
        }
    }

    CSerialPort* m_channel;
    // Taken over from the channel: Stop() deletes it and sets it to null.
    QSerialPort* m_port;
    QByteArray m_pending;
    QTimer* m_pause = nullptr;
    QTimer* m_limit = nullptr;
    // Set by the first error reported, so that a run of errors gives one message and not one each.
    bool m_failureShown = false;
};

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    {
        // Unsent requests are dropped, so the monitor has no more of them to write before it
        // reaches Stop().
        QMutexLocker lock(&m_lockSend);
        m_sendQueue.clear();
    }
    if (m_hComm)
        Close();
}

QString CSerialPort::DeviceForPort(unsigned portnr) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portnr);
#else
    // A variable such as ZELV_COM1 names the device outright; without it, port 1 is /dev/ttyS0, as
    // those devices count from 0.
    const QByteArray fromEnv = qgetenv(QByteArray("ZELV_COM") + QByteArray::number(portnr));
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QStringLiteral("/dev/ttyS%1").arg(int(portnr) - 1);
#endif
}

// False means that the device could not be opened. Line settings that are invalid or refused are
// reported through FailureReported, but the port stays open and the result is true.
bool CSerialPort::Open(QObject* pPortOwner, unsigned portnr, quint32 baud, char parity,
                       int dataBits, int stopBits, quint32 eventMask, int sendBufferSize) {
    Q_ASSERT(pPortOwner != nullptr);
    Q_ASSERT(portnr >= 1 && portnr <= 4);
    // The old monitor reads the port number and event mask from its own thread, so it has to end
    // before they change.
    if (m_pMonitorThread) {
        StopMonitor();
        qCDebug(lcLink, "Thread ended\n");
    }
    m_pOwnerWnd = pPortOwner;
    {
        QMutexLocker lock(&m_lockSend);
        // Requests meant for the earlier line must not go out on the new one.
        m_sendQueue.clear();
    }
    m_nPortNumber = portnr;
    m_nSendBufferSize = sendBufferSize;
    m_dwEventMask = eventMask;

    // Still set only when the earlier port was opened but never monitored; StopMonitor() clears it
    // otherwise.
    if (m_hComm) {
        m_hComm->close();
        delete m_hComm;
        m_hComm = nullptr;
    }

    auto* port = new QSerialPort;
    port->setPortName(DeviceForPort(portnr));
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        return false;
    }
    m_hComm = port;

    bool parityOk = false;
    const QSerialPort::Parity qparity = ParityFromLetter(parity, parityOk);
    const bool dataOk = dataBits >= 5 && dataBits <= 8;
    const bool stopOk = stopBits == 1 || stopBits == 2;
    if (!parityOk || !dataOk || !stopOk) {
        ReportFailure(QStringLiteral("BuildCommDCB()"), QStringLiteral("Invalid line settings"));
    } else if (!port->setBaudRate(qint32(baud)) ||
               !port->setDataBits(QSerialPort::DataBits(dataBits)) || !port->setParity(qparity) ||
               !port->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)) {
        ReportFailure(QStringLiteral("SetCommState()"), port->errorString());
    } else {
        // Request-to-send is held on while the port is open. A pseudo-terminal
        // has no modem lines, so a refusal here is not a failure of the line.
        port->setRequestToSend(true);
    }
    // Clears what a refused request-to-send may have left behind.
    port->clearError();

    // Read back from the port, so these are the settings in force, not those asked for. Even
    // parity with one stop bit is kept as parity 2 and stopBits 0.
    m_lineSettings.baudRate = quint32(port->baudRate());
    m_lineSettings.dataBits = quint8(port->dataBits());
    m_lineSettings.parity = ParityCode(port->parity());
    m_lineSettings.stopBits = StopBitsCode(port->stopBits());
    m_lineSettings.inXonXoff = port->flowControl() == QSerialPort::SoftwareControl;

    port->clear(QSerialPort::AllDirections);
    qCDebug(lcLink,
            "Initialisation for communicationport %d completed.\nUse Startmonitor to "
            "communicate.\n",
            int(portnr));
    return true;
}

// False when no port is open or a monitor already exists.
bool CSerialPort::StartMonitor() {
    if (!m_hComm || m_pMonitorThread)
        return false;
    m_pMonitorThread = new QThread;
    m_pMonitor = new CSerialMonitor(this, m_hComm);
    // moveToThread() needs an object without a parent, which is why Open() creates the port
    // without one. From here on the port belongs to the monitor thread and must not be used from
    // the caller's.
    m_hComm->moveToThread(m_pMonitorThread);
    m_pMonitor->moveToThread(m_pMonitorThread);
    // With the monitor as the connection's context, Start() runs in the new thread and not in the
    // caller's.
    connect(m_pMonitorThread, &QThread::started, m_pMonitor,
            [monitor = m_pMonitor] { monitor->Start(); });
    m_pMonitorThread->start(QThread::LowPriority);
    qCDebug(lcLink, "Thread started\n");
    return true;
}

// Returns at once; the bytes are copied, so the caller's buffer is free again. A negative length
// means text ending in a zero byte, which is then measured with strlen() and sent without that
// zero.
void CSerialPort::Send(const void* bytes, int length) {
    const auto* data = static_cast<const char*>(bytes);
    if (length < 0)
        length = int(std::strlen(data));
    QByteArray request(data, length);
    {
        QMutexLocker lock(&m_lockSend);
        m_sendQueue.push_back(request);
    }
    // The trace shows bytes as signed decimals: 0xFE appears as -2.
    QString trace;
    for (char c : request)
        trace += QString::number(int(static_cast<signed char>(c))) + QStringLiteral("  ");
    qCDebug(lcLink).noquote() << trace;
    // Before StartMonitor() there is nobody to wake; the request waits in the queue for Start().
    if (m_pMonitor)
        QMetaObject::invokeMethod(
            m_pMonitor, [monitor = m_pMonitor] { monitor->Transmit(); }, Qt::QueuedConnection);
}

// Called from the monitor thread. The lock covers just the removal, so Send() does not wait for a
// slow write. On false, neither output is touched.
bool CSerialPort::TakeRequest(QByteArray& request, bool& more) {
    QMutexLocker lock(&m_lockSend);
    if (m_sendQueue.empty())
        return false;
    request = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
    more = !m_sendQueue.empty();
    return true;
}

// A copy made by Open(), so it can be read without touching the port while the monitor uses it.
CSerialPort::LineSettings CSerialPort::GetLineSettings() const {
    return m_lineSettings;
}

bool CSerialPort::IsOpen() const {
    return m_hComm != nullptr;
}

// Needs a running monitor. Stop() is posted behind the Transmit() calls already waiting, and the
// caller blocks until the thread ends. The monitor is deleted only after that, as until then its
// thread may still be using it.
void CSerialPort::StopMonitor() {
    QMetaObject::invokeMethod(
        m_pMonitor, [monitor = m_pMonitor] { monitor->Stop(); }, Qt::QueuedConnection);
    if (!m_pMonitorThread->wait(3000)) {
        qCDebug(lcLink, "Terminate thread error!\n");
        m_pMonitorThread->terminate();
        m_pMonitorThread->wait();
        m_bMonitorRunning = false;
    }
    delete m_pMonitor;
    m_pMonitor = nullptr;
    delete m_pMonitorThread;
    m_pMonitorThread = nullptr;
    // The monitor closed and released the device in its own thread.
    m_hComm = nullptr;
}

// Closing a closed line counts as success. With a monitor running, the port is the monitor's to
// delete; without one it is deleted here.
bool CSerialPort::Close() {
    if (!m_hComm)
        return true;
    if (m_pMonitorThread) {
        StopMonitor();
        qCDebug(lcLink, "Thread ended\n");
        return true;
    }
    m_hComm->close();
    delete m_hComm;
    m_hComm = nullptr;
    return true;
}

// Called from Open() in the caller's thread and from the monitor in its own, so the signal may
// come from either.
void CSerialPort::ReportFailure(const QString& operation, const QString& errorText) {
    emit FailureReported(
        QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
            .arg(operation, errorText)
            .arg(m_nPortNumber));
}
