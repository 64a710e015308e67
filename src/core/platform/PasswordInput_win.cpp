/*
 * Reads a password line from a C runtime descriptor or from the console. The descriptor is read as
 * bytes and the console as UTF-16 converted to UTF-8, so the length limit counts bytes in both.
 * The console's mode is saved first and put back before the result is judged.
 */
#include "core/platform/PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <io.h>
#include <string>
#include <windows.h>

namespace {
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

// The descriptor is one of the C runtime's, as a script's redirection or
// _open_osfhandle gives it.
std::optional<QByteArray> readPasswordLine(int fd, qsizetype maxBytes, QString* error) {
    if (fd < 0 || _get_osfhandle(fd) == intptr_t(-1)) {
        *error = QStringLiteral("file descriptor %1 is not open").arg(fd);
        return std::nullopt;
    }
    QByteArray line;
    // Tells input that ended at once from an empty line: a lone newline sets it, and the result is
    // then an empty password rather than an error.
    bool any = false;
    for (;;) {
        char c = 0;
        const int got = _read(fd, &c, 1);
        if (got < 0) {
            *error = systemError();
            return std::nullopt;
        }
        if (got == 0)
            break;
        any = true;
        if (c == '\n')
            break;
        // Only keeps the line from growing without end; the exact limit is applied after the
        // carriage return is gone. With `maxBytes` 8, up to ten bytes are held and an eleventh is
        // refused here.
        if (line.size() > maxBytes + 1) {
            *error = QStringLiteral("the password is longer than %1 bytes").arg(maxBytes);
            return std::nullopt;
        }
        line.append(c);
    }
    if (!any) {
        *error = QStringLiteral("file descriptor %1 gave no line").arg(fd);
        return std::nullopt;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > maxBytes) {
        *error = QStringLiteral("the password is longer than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return line;
}

// The console is read as UTF-16, so any text typed arrives whole.
std::optional<QByteArray> readPasswordFromTerminal(const QString& prompt, qsizetype maxBytes,
                                                   QString* error) {
    // CONIN$ and CONOUT$ name the console itself, whatever the standard streams are redirected to.
    const HANDLE in =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    // The mode is asked for last, as it needs a valid input handle; without it there would be
    // nothing to restore.
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &saved)) {
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        *error = QStringLiteral("there is no console to read a password at");
        return std::nullopt;
    }
    const std::wstring shown = prompt.toStdWString();
    DWORD done = 0;
    WriteConsoleW(out, shown.c_str(), DWORD(shown.size()), &done, nullptr);
    // Line input keeps the console's own editing, such as backspace, while the characters stay
    // hidden.
    SetConsoleMode(in, (saved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                           ENABLE_PROCESSED_INPUT);
    std::wstring typed;
    bool ok = true;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (!ReadConsoleW(in, &c, 1, &got, nullptr)) {
            // No return here: the mode must be restored and the handles closed first.
            ok = false;
            break;
        }
        if (got == 0 || c == L'\n')
            break;
        // Enter arrives as a carriage return and a newline; the first is skipped and the second
        // ends the loop.
        if (c != L'\r')
            typed.push_back(c);
    }
    SetConsoleMode(in, saved);
    WriteConsoleW(out, L"\r\n", 2, &done, nullptr);
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) {
        *error = QStringLiteral("the console could not be read");
        return std::nullopt;
    }
    // Converted only when complete, because a character outside the basic plane comes as two
    // UTF-16 units in separate reads. The limit below counts UTF-8 bytes: "é" takes two.
    const QByteArray line = QString::fromStdWString(typed).toUtf8();
    if (line.isEmpty()) {
        *error = QStringLiteral("no password was typed");
        return std::nullopt;
    }
    if (line.size() > maxBytes) {
        *error = QStringLiteral("the password is longer than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return line;
}
