// SerialChannel owns the one serial line to the instrument.
//
// Threading. Every public operation is called on the GUI thread. `StartMonitor`
// starts a monitor thread at low priority; from then on the device (a
// SerialDevice, one implementation per platform) belongs to that thread and
// nowhere else. The monitor thread runs no event loop: it
// waits on the device itself (and on a wake-up for send and stop requests),
// reads and writes, and hands every block, as a copy, to the owner through the
// queued signal `BlockReceived`, so the owner's handling never holds up the
// next read.
//
// Blocks. A block ends at a pause of more than 200 ms between two bytes, at
// 4096 bytes, or 4136 ms after its first byte, whichever comes first; a frame
// split by such a pause arrives in two blocks. Each read is timed when it
// returns, and a pause is the time between two reads: bytes that arrive after
// a pause begin a new block even when the monitor gets round to cutting late.
//
// Sending. `Send` copies the bytes into the send queue under `m_lockSend` and
// wakes the monitor, which writes the requests one by one in call order. Bytes
// already received are never discarded to make room for a write; the driver's
// queues are purged only when the port is opened and when the monitor starts.
// `Close` (and the destructor) first writes the requests still queued, within
// a second, so the last commands sent before the program ends reach the
// instrument.
//
// Losing the line. When the device hangs up (a USB adapter pulled, the other
// end of a pseudo-terminal closed) or a read or write fails, the monitor hands
// over what it has received, closes the device, ends and emits `LineLost`
// once. The channel is then closed; the owner calls `Close` and may `Open` the
// same port again later. Failures of the configuration at `Open` are reported
// through `FailureReported` with the text of the "Application Error" box.
#pragma once

#include "core/link/SerialDevice.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>

class ProtocolTrace;
class QThread;
class SerialMonitor;

// Line events the driver is asked to report (the values of the Win32 mask).
constexpr quint32 EV_RXCHAR = 0x0001;
constexpr quint32 EV_TXEMPTY = 0x0004;

class SerialChannel : public QObject {
    Q_OBJECT
public:
    using LineSettings = SerialLineSettings;

    SerialChannel();
    ~SerialChannel() override;

    bool open(QObject* pPortOwner, unsigned portnr, quint32 baud, char parity, int dataBits,
              int stopBits, quint32 eventMask, int sendBufferSize);
    bool startMonitor();
    // Queues a copy of the bytes; length -1 means up to the first zero byte.
    // Requests made while the port is closed are dropped.
    void send(const void* bytes, int length);
    LineSettings getLineSettings() const;
    unsigned getPortNumber() const { return m_portNumber; }
    bool close();

    // Open and not lost.
    bool isOpen() const;
    bool isMonitorRunning() const { return m_monitorRunning.load(); }

    // The device behind port n: the environment variable ZELV_COM<n>, else
    // COMn on Windows and /dev/ttyS<n-1> elsewhere.
    static QString deviceForPort(unsigned portnr);

    // Every block written and every block cut from now on is handed to
    // `trace` (nullptr: none) by the monitor thread, after it went out or
    // was delivered, so the trace never delays the line. The trace must
    // outlive the channel or be taken off first.
    void setTrace(ProtocolTrace* trace) { m_trace = trace; }

signals:
    void blockReceived(QByteArray block, int portNumber);
    void failureReported(QString text);
    // The device hung up or failed; the text says how (for traces).
    void lineLost(QString reason);

private:
    friend class SerialMonitor;
    void reportFailure(const QString& operation, const QString& errorText);
    bool takeRequest(QByteArray& request);
    void stopMonitor();

    QThread* m_monitorThread = nullptr;
    SerialMonitor* m_monitor = nullptr;
    std::unique_ptr<SerialDevice> m_device;
    QMutex m_lockSend;
    std::deque<QByteArray> m_sendQueue;
    std::atomic<bool> m_monitorRunning{false};
    std::atomic<bool> m_lineLost{false};
    std::atomic<ProtocolTrace*> m_trace{nullptr};
    LineSettings m_lineSettings;
    QPointer<QObject> m_ownerWnd;
    unsigned m_portNumber = 1;
    quint32 m_eventMask = 0;
    int m_sendBufferSize = 0;
};
