// The serial device on Windows: \\.\COMn through the Win32 serial API with
// overlapped I/O. The monitor thread waits with WaitCommEvent for EV_RXCHAR
// (and EV_TXEMPTY while a write goes out) together with the write's own
// completion and a wake-up event; bytes are read as the driver's input queue
// reports them, so a read never waits.
//
// A pulled USB adapter shows as a failed wait, read, write or status query
// (ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND, ERROR_OPERATION_ABORTED, a handle
// gone bad, ...). A wait that ends in an error is not trusted alone: the
// driver's status is asked next, and only a status query that fails too
// makes the line lost. (Some drivers, and Wine on a pseudo-terminal, end a
// wait with ERROR_OPERATION_ABORTED every few milliseconds while the line is
// well.)
//
// Under Wine the monitor looks at the driver's queue every 10 ms instead of
// waiting for line events: Wine 8 starts a thread for every WaitCommEvent,
// and a library loaded by another thread meanwhile (a Qt plugin, the SQL
// driver) crashes its loader. ZELV_SERIAL_WAIT=events or =poll chooses
// either way anywhere, for a driver whose events misbehave.
#include "core/link/SerialDevice.h"

#include <QThread>
#include <algorithm>
#include <utility>
#include <windows.h>

namespace {
constexpr DWORD kQueueBytes = 4096;
// After a wait for line events that ended in an error, the next wait looks
// at the queue again after this long instead of arming a new one at once.
constexpr DWORD kPollMs = 10;
// Bounds the wait for an operation the driver was asked to cancel.
constexpr DWORD kCancelMs = 1000;

QString systemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    if (text)
        LocalFree(text);
    if (message.isEmpty())
        message = QStringLiteral("system error");
    return QStringLiteral("%1 (error %2)").arg(message).arg(code);
}

bool parityFromLetter(char letter, BYTE& parity) {
    switch (letter) {
    case 'N':
    case 'n':
        parity = NOPARITY;
        return true;
    case 'O':
    case 'o':
        parity = ODDPARITY;
        return true;
    case 'E':
    case 'e':
        parity = EVENPARITY;
        return true;
    case 'M':
    case 'm':
        parity = MARKPARITY;
        return true;
    case 'S':
    case 's':
        parity = SPACEPARITY;
        return true;
    default:
        return false;
    }
}

bool waitsForLineEvents() {
    const QByteArray chosen = qgetenv("ZELV_SERIAL_WAIT");
    if (chosen == "events")
        return true;
    if (chosen == "poll")
        return false;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

class Overlapped {
public:
    Overlapped() { m_overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() {
        if (m_overlapped.hEvent)
            CloseHandle(m_overlapped.hEvent);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    OVERLAPPED* start() {
        const HANDLE event = m_overlapped.hEvent;
        m_overlapped = {};
        m_overlapped.hEvent = event;
        ResetEvent(event);
        return &m_overlapped;
    }
    OVERLAPPED* get() { return &m_overlapped; }
    HANDLE event() const { return m_overlapped.hEvent; }
    bool signalled() const { return WaitForSingleObject(m_overlapped.hEvent, 0) == WAIT_OBJECT_0; }

private:
    OVERLAPPED m_overlapped{};
};

class WinSerialDevice final : public SerialDevice {
public:
    WinSerialDevice()
        : m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          m_waitsForEvents(waitsForLineEvents()) {}
    ~WinSerialDevice() override {
        close();
        if (m_wake)
            CloseHandle(m_wake);
    }
    WinSerialDevice(const WinSerialDevice&) = delete;
    WinSerialDevice& operator=(const WinSerialDevice&) = delete;

    bool open(const QString& name, QString& error) override {
        // One program at a time on a port. Windows itself refuses a second
        // opening of a real port; the name also covers drivers (and Wine)
        // that would not.
        const QString lockName = portLockName(name);
        m_portLock = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(lockName.utf16()));
        if (m_portLock && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(m_portLock);
            m_portLock = nullptr;
            error = QStringLiteral("%1 is in use by another program").arg(name);
            return false;
        }
        const QString path =
            name.startsWith(QLatin1String("\\\\.\\")) ? name : QStringLiteral("\\\\.\\") + name;
        m_handle =
            CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            error = code == ERROR_ACCESS_DENIED
                        ? QStringLiteral("%1 is in use by another program").arg(name)
                        : systemText(code);
            releaseLock();
            return false;
        }
        // A device that opens but does not answer as a serial port (one going
        // away as it is opened) is not there yet: the link tries again later,
        // as for a port that cannot be opened, rather than reporting a
        // failure of its settings.
        DCB probe{};
        probe.DCBlength = sizeof probe;
        if (!GetCommState(m_handle, &probe)) {
            error = systemText(GetLastError());
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
            releaseLock();
            return false;
        }
        SetupComm(m_handle, kQueueBytes, kQueueBytes);
        // Reads return at once with what the input queue holds; writes have
        // no time-out of the driver's (the monitor keeps its own).
        COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
        SetCommTimeouts(m_handle, &timeouts);
        return true;
    }

    bool configure(const Request& request, QString& call, QString& error) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(m_handle, &dcb)) {
            call = QStringLiteral("GetCommState()");
            error = systemText(GetLastError());
            return false;
        }
        BYTE parity = NOPARITY;
        if (!parityFromLetter(request.parity, parity) || request.dataBits < 5 ||
            request.dataBits > 8 || (request.stopBits != 1 && request.stopBits != 2)) {
            call = QStringLiteral("BuildCommDCB()");
            error = QStringLiteral("Invalid line settings");
            return false;
        }
        dcb.BaudRate = request.baudRate;
        dcb.ByteSize = BYTE(request.dataBits);
        dcb.Parity = parity;
        dcb.StopBits = request.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = parity != NOPARITY;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        // Request-to-send and data-terminal-ready are held on while the port
        // is open.
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        if (!SetCommState(m_handle, &dcb)) {
            call = QStringLiteral("SetCommState()");
            error = systemText(GetLastError());
            return false;
        }
        return true;
    }

    SerialLineSettings lineSettings() const override {
        SerialLineSettings settings;
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(m_handle, &dcb))
            return settings;
        settings.baudRate = dcb.BaudRate;
        settings.dataBits = dcb.ByteSize;
        // The codes of the Win32 DCB are the ones the settings use.
        settings.parity = dcb.Parity;
        settings.stopBits = dcb.StopBits;
        settings.inXonXoff = dcb.fInX;
        return settings;
    }

    void purge() override { PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR); }

    void handOver(QThread*) override {}

    void wake() override { SetEvent(m_wake); }

    Activity wait(qint64 timeoutNs, bool reading) override {
        Activity activity;
        if (!m_failure.isEmpty()) {
            activity.lost = m_failure;
            return activity;
        }
        // Bytes already waiting are taken first; the monitor times them now.
        if (!takeWaiting(activity, reading) || !activity.received.isEmpty())
            return activity;

        DWORD waitMs = timeoutNs < 0
                           ? INFINITE
                           : DWORD(std::min<qint64>((timeoutNs + 999'999) / 1'000'000, 86'400'000));
        if (!m_waitsForEvents) {
            waitMs = std::min(waitMs, kPollMs);
        } else if (m_eventFailed) {
            // Looked at again shortly instead of arming a wait that may end at once.
            m_eventFailed = false;
            waitMs = std::min(waitMs, kPollMs);
        } else if (!armEventWait(reading)) {
            waitMs = std::min(waitMs, kPollMs);
        }

        HANDLE handles[3];
        DWORD count = 0;
        handles[count++] = m_wake;
        if (m_eventPending)
            handles[count++] = m_event.event();
        if (m_writePending)
            handles[count++] = m_write.event();
        WaitForMultipleObjects(count, handles, FALSE, waitMs);

        if (m_eventPending && m_event.signalled()) {
            m_eventPending = false;
            DWORD ignored = 0;
            if (!GetOverlappedResult(m_handle, m_event.get(), &ignored, FALSE))
                m_eventFailed = true;
        }
        if (!checkWrite(activity))
            return activity;
        // The driver's status shows whether the line is still there.
        takeWaiting(activity, reading);
        return activity;
    }

    bool write(const QByteArray& bytes) override {
        if (m_writePending || m_handle == INVALID_HANDLE_VALUE)
            return false;
        m_writeBuffer = bytes;
        m_unsent = bytes.size();
        if (m_unsent == 0)
            return true;
        if (m_waitsForEvents)
            setEventMask(EV_RXCHAR | EV_TXEMPTY);
        DWORD written = 0;
        if (WriteFile(m_handle, m_writeBuffer.constData(), DWORD(m_writeBuffer.size()), &written,
                      m_write.start())) {
            m_unsent = m_writeBuffer.size() - qint64(written);
            if (m_waitsForEvents)
                setEventMask(EV_RXCHAR);
            return true;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_IO_PENDING) {
            m_writePending = true;
            return true;
        }
        m_failure = systemText(code);
        return false;
    }

    qint64 bytesToWrite() const override { return m_unsent; }

    void close() override {
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        // Only what is under way is waited for: the event of an operation
        // that is not would never be set.
        if (m_eventPending || m_writePending || m_readPending) {
            CancelIoEx(m_handle, nullptr);
            const std::pair<bool, Overlapped*> operations[] = {
                {m_eventPending, &m_event}, {m_writePending, &m_write}, {m_readPending, &m_read}};
            for (const auto& [pending, operation] : operations)
                if (pending)
                    WaitForSingleObject(operation->event(), kCancelMs);
        }
        m_eventPending = m_writePending = m_readPending = false;
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        releaseLock();
    }

private:
    void releaseLock() {
        if (m_portLock) {
            CloseHandle(m_portLock);
            m_portLock = nullptr;
        }
    }

    void setEventMask(DWORD mask) {
        if (mask != m_eventMask && SetCommMask(m_handle, mask))
            m_eventMask = mask;
    }

    // Starts a wait for line events unless one is under way; false when none
    // could be started.
    bool armEventWait(bool reading) {
        if (m_eventPending)
            return true;
        setEventMask((reading ? EV_RXCHAR : 0) | (m_writePending ? EV_TXEMPTY : 0));
        if (m_eventMask == 0)
            return true; // nothing to wait for but the wake-up and the write
        m_events = 0;
        if (WaitCommEvent(m_handle, &m_events, m_event.start())) {
            // An event already there: the queue is looked at after the wait,
            // which is cut short.
            SetEvent(m_wake);
            return true;
        }
        if (GetLastError() == ERROR_IO_PENDING) {
            m_eventPending = true;
            return true;
        }
        return false;
    }

    // The write's progress; false when it failed (the line is lost).
    bool checkWrite(Activity& activity) {
        if (!m_writePending)
            return true;
        DWORD written = 0;
        if (GetOverlappedResult(m_handle, m_write.get(), &written, FALSE)) {
            m_writePending = false;
            m_unsent = m_writeBuffer.size() - qint64(written);
            if (m_waitsForEvents)
                setEventMask(EV_RXCHAR);
            return true;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return true;
        m_writePending = false;
        m_failure = activity.lost = systemText(code);
        return false;
    }

    // Asks the driver for its status and, when `reading`, reads what its
    // input queue holds. False when the line is lost.
    bool takeWaiting(Activity& activity, bool reading) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_handle, &errors, &status)) {
            m_failure = activity.lost = systemText(GetLastError());
            return false;
        }
        if (!reading || status.cbInQue == 0)
            return true;
        QByteArray bytes(qsizetype(status.cbInQue), Qt::Uninitialized);
        DWORD got = 0;
        BOOL done = ReadFile(m_handle, bytes.data(), DWORD(bytes.size()), &got, m_read.start());
        if (!done && GetLastError() == ERROR_IO_PENDING) {
            // The bytes are in the queue, so the read ends at once; a driver
            // that still holds it is cut off rather than waited for.
            m_readPending = true;
            if (WaitForSingleObject(m_read.event(), kCancelMs) != WAIT_OBJECT_0) {
                CancelIoEx(m_handle, m_read.get());
                WaitForSingleObject(m_read.event(), kCancelMs);
            }
            done = GetOverlappedResult(m_handle, m_read.get(), &got, FALSE);
            m_readPending = false;
            if (!done && GetLastError() == ERROR_OPERATION_ABORTED)
                done = TRUE;
        }
        if (!done) {
            m_failure = activity.lost = systemText(GetLastError());
            return false;
        }
        bytes.truncate(qsizetype(got));
        activity.received += bytes;
        return true;
    }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    HANDLE m_wake = nullptr;
    HANDLE m_portLock = nullptr;
    const bool m_waitsForEvents;
    Overlapped m_event;
    Overlapped m_write;
    Overlapped m_read;
    DWORD m_eventMask = 0;
    DWORD m_events = 0;
    bool m_eventPending = false;
    bool m_eventFailed = false;
    bool m_writePending = false;
    bool m_readPending = false;
    QByteArray m_writeBuffer;
    qint64 m_unsent = 0;
    QString m_failure; // the line failed outside a wait; the next wait says so
};
} // namespace

QString SerialDevice::portLockName(const QString& device) {
    QString name = device.toUpper();
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name.remove(0, 4);
    return QStringLiteral("zelv-serial-%1").arg(name);
}

QString SerialDevice::defaultNameForPort(unsigned portNumber) {
    return QStringLiteral("COM%1").arg(portNumber);
}

std::unique_ptr<SerialDevice> SerialDevice::create() {
    return std::make_unique<WinSerialDevice>();
}
