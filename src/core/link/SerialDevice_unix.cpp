// The serial device on Linux: a QSerialPort (which also takes the device's
// lock file), waited on together with a wake-up pipe by ppoll. The monitor
// thread runs no event loop, so the port's own notifiers never fire: every
// read and write happens inside `wait`.
#include "core/link/SerialDevice.h"

#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Waits are given in nanoseconds, so the slice below works out as 20 * 1,000,000 = 20,000,000 ns.
constexpr qint64 kMs = 1'000'000;
// Without a wake-up pipe, requests are looked at every slice.
constexpr qint64 kSliceNs = 20 * kMs;

// Takes either case. An unknown letter leaves `parity` untouched and returns false, which
// `configure` turns into a refusal before the port is changed.
bool parityFromLetter(char letter, QSerialPort::Parity& parity) {
    switch (letter) {
    case 'N':
    case 'n':
        parity = QSerialPort::NoParity;
        return true;
    case 'O':
    case 'o':
        parity = QSerialPort::OddParity;
        return true;
    case 'E':
    case 'e':
        parity = QSerialPort::EvenParity;
        return true;
    case 'M':
    case 'm':
        parity = QSerialPort::MarkParity;
        return true;
    case 'S':
    case 's':
        parity = QSerialPort::SpaceParity;
        return true;
    default:
        return false;
    }
}

// Translates to the codes of SerialLineSettings, which differ from Qt's own enum values; a plain
// cast would report the wrong parity.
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

// The result is a code, not a count: two stop bits give 2, but one stop bit gives 0.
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

class UnixSerialDevice final : public SerialDevice {
public:
    // Both pipe ends are non-blocking: `wake` must not stall on a full pipe, and the drain loop in
    // `wait` ends only because reading an empty pipe fails at once.
    UnixSerialDevice() {
        if (::pipe(m_wake) == 0) {
            for (int fd : m_wake) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        } else {
            // -1 makes `wait` fall back to slices and the destructor skip the descriptors.
            m_wake[0] = m_wake[1] = -1;
        }
    }
    ~UnixSerialDevice() override {
        close();
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }
    UnixSerialDevice(const UnixSerialDevice&) = delete;
    UnixSerialDevice& operator=(const UnixSerialDevice&) = delete;

    bool open(const QString& name, QString& error) override {
        auto port = std::make_unique<QSerialPort>();
        port->setPortName(name);
        if (!port->open(QIODevice::ReadWrite)) {
            error = port->errorString();
            return false;
        }
        // Kept only once it is open, so a failed attempt leaves no half-open port in `m_port`.
        m_port = std::move(port);
        return true;
    }

    bool configure(const Request& request, QString& call, QString& error) override {
        QSerialPort::Parity parity = QSerialPort::NoParity;
        const bool parityOk = parityFromLetter(request.parity, parity);
        const bool dataOk = request.dataBits >= 5 && request.dataBits <= 8;
        const bool stopOk = request.stopBits == 1 || request.stopBits == 2;
        bool ok = true;
        if (!parityOk || !dataOk || !stopOk) {
            call = QStringLiteral("BuildCommDCB()");
            error = QStringLiteral("Invalid line settings");
            ok = false;
        } else if (!m_port->setBaudRate(qint32(request.baudRate)) ||
                   !m_port->setDataBits(QSerialPort::DataBits(request.dataBits)) ||
                   !m_port->setParity(parity) ||
                   !m_port->setStopBits(request.stopBits == 2 ? QSerialPort::TwoStop
                                                              : QSerialPort::OneStop)) {
            call = QStringLiteral("SetCommState()");
            error = m_port->errorString();
            ok = false;
        } else {
            // Request-to-send is held on while the port is open. A
            // pseudo-terminal has no modem lines, so a refusal here is not a
            // failure of the line.
            m_port->setRequestToSend(true);
        }
        // A refused setting or modem line leaves its error in the port; left there, `failed` could
        // take it for a lost line at the next `wait`. The text was copied to `error` beforehand.
        m_port->clearError();
        return ok;
    }

    SerialLineSettings lineSettings() const override {
        SerialLineSettings settings;
        settings.baudRate = quint32(m_port->baudRate());
        settings.dataBits = quint8(m_port->dataBits());
        settings.parity = parityCode(m_port->parity());
        settings.stopBits = stopBitsCode(m_port->stopBits());
        settings.inXonXoff = m_port->flowControl() == QSerialPort::SoftwareControl;
        return settings;
    }

    void purge() override {
        m_port->clear(QSerialPort::AllDirections);
        m_port->clearError();
    }

    // Qt lets an object be moved only from the thread it lives in, and only without a parent, so
    // this has to run before the monitor uses the port.
    void handOver(QThread* monitorThread) override { m_port->moveToThread(monitorThread); }

    void wake() override {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
    }

    // An empty Activity means a time-out, an interrupted poll or a mere wake-up, so the caller has
    // to check its own clock and queue after each return.
    Activity wait(qint64 timeoutNs, bool reading) override {
        Activity activity;
        // A write the port refused is not waited on.
        if (failed(activity.lost))
            return activity;
        // POLLOUT is asked for only while bytes remain; an idle line is nearly always writable and
        // would end every wait at once. Hang-ups are reported even when no event is requested.
        pollfd fds[2] = {
            {int(m_port->handle()),
             short((reading ? POLLIN : 0) | (m_port->bytesToWrite() > 0 ? POLLOUT : 0)), 0},
            {m_wake[0], POLLIN, 0}};
        const bool waking = m_wake[0] >= 0;
        // With the pipe the time-out stands, -1 included. Without it, -1 and 50 ms both become 20
        // ms, while 5 ms stays 5 ms.
        const qint64 limit =
            waking || (timeoutNs >= 0 && timeoutNs < kSliceNs) ? timeoutNs : kSliceNs;
        const timespec span{time_t(limit / 1'000'000'000), long(limit % 1'000'000'000)};
        if (::ppoll(fds, waking ? 2 : 1, limit < 0 ? nullptr : &span, nullptr) <= 0)
            return activity;
        // Emptied completely, so several wake-ups end one wait together. Without the pipe this
        // entry is not polled and its `revents` stays 0.
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        // A hung-up device stays readable for ever; bytes still waiting in it
        // are read first.
        if (fds[0].revents & POLLIN)
            m_port->waitForReadyRead(0);
        // The zero time-out sends only what the port accepts now; the rest stays buffered for the
        // next `wait`.
        if ((fds[0].revents & POLLOUT) && m_port->bytesToWrite() > 0)
            m_port->waitForBytesWritten(0);
        // A write's wait may have read as well: the port's buffer is taken
        // whole, whichever call filled it.
        if (reading)
            activity.received = m_port->readAll();
        // Checked after `received` is filled, so the last bytes are returned together with the
        // loss.
        if (failed(activity.lost))
            return activity;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            activity.lost = QStringLiteral("the device hung up");
        return activity;
    }

    // Only appends to the port's buffer; `wait` does the sending.
    bool write(const QByteArray& bytes) override { return m_port->write(bytes) >= 0; }

    qint64 bytesToWrite() const override { return m_port->bytesToWrite(); }

    // May be called twice: the destructor calls it again after an earlier close.
    void close() override {
        if (!m_port)
            return;
        m_port->close();
        m_port.reset();
    }

private:
    // The zero time-outs in `wait` can raise TimeoutError, which is cleared as harmless. Other
    // errors are left set, so later waits report the loss again.
    bool failed(QString& reason) {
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

    // Null before a successful `open` and after `close`; apart from `open`, `close` and `wake`,
    // the methods need it set.
    std::unique_ptr<QSerialPort> m_port;
    int m_wake[2] = {-1, -1};
};
} // namespace

// Linux counts from zero: port 1 is /dev/ttyS0, port 4 is /dev/ttyS3.
QString SerialDevice::defaultNameForPort(unsigned portNumber) {
    return QStringLiteral("/dev/ttyS%1").arg(int(portNumber) - 1);
}

std::unique_ptr<SerialDevice> SerialDevice::create() {
    return std::make_unique<UnixSerialDevice>();
}
