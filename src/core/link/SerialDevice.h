// SerialDevice is the serial device under a SerialChannel, one implementation
// per platform: SerialDevice_unix.cpp (a QSerialPort, waited on with ppoll)
// and SerialDevice_win.cpp (the Win32 serial API with overlapped I/O). The
// channel's monitor (block cutting, write order and time-outs) is the same on
// every platform and knows nothing of which one it runs on.
//
// Threads. The device is opened and configured on the channel's thread, then
// handed to the monitor thread, which alone uses it from then on and closes
// it. `wake` may be called from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

class QThread;

struct SerialLineSettings {
    quint32 baudRate = 19200;
    quint8 dataBits = 8;
    quint8 parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    quint8 stopBits = 0; // 0 one, 1 one and a half, 2 two
    bool inXonXoff = false;
};

class SerialDevice {
public:
    // What a wait brought.
    struct Activity {
        QByteArray received; // read during the wait, in order
        QString lost;        // not empty: the line failed or hung up, in words for traces
    };

    // The requested line; `parity` is one of N O E M S, `stopBits` 1 or 2.
    struct Request {
        quint32 baudRate = 4800;
        char parity = 'N';
        int dataBits = 8;
        int stopBits = 1;
    };

    static std::unique_ptr<SerialDevice> create();
    // The device behind port n (1..4) on this platform unless named otherwise.
    static QString defaultNameForPort(unsigned portNumber);
    // Windows: the name of the mutex a program holds while it has `device`
    // open, so that a second program learns who is on the line.
    static QString portLockName(const QString& device);
    virtual ~SerialDevice() = default;

    // Opens the device of that name; on failure `error` says why.
    virtual bool open(const QString& name, QString& error) = 0;
    // Sets the line. On failure `call` names the system call that refused and
    // `error` its reason; the device stays open with the line it had.
    virtual bool configure(const Request& request, QString& call, QString& error) = 0;
    virtual SerialLineSettings lineSettings() const = 0;
    // Drops what both driver queues hold.
    virtual void purge() = 0;

    // From here on the monitor thread's.
    virtual void handOver(QThread* monitorThread) = 0;
    // Any thread: ends a wait under way, or the next one, at once.
    virtual void wake() = 0;
    // Waits up to `timeoutNs` (-1: as long as it takes) for received bytes
    // (when `reading`), write progress, a wake-up or a failure of the line,
    // and reads what arrived.
    virtual Activity wait(qint64 timeoutNs, bool reading) = 0;
    // Starts writing `bytes` behind what is still going out; false when the
    // line refused them (the next wait reports it lost).
    virtual bool write(const QByteArray& bytes) = 0;
    // Bytes given to `write` that have not gone out yet.
    virtual qint64 bytesToWrite() const = 0;
    // Closes the device; on the monitor thread once it was handed over.
    virtual void close() = 0;
};
