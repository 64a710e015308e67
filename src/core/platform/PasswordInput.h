// Reading a password at a terminal: typed without echo, or one line from a
// file descriptor a script hands over (the line's end is not part of the
// password). Never from an argument or the environment, where other users
// and the shell history would see it. One implementation per platform:
// PasswordInput_unix.cpp, PasswordInput_win.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One line from the descriptor, read a byte at a time so that a second
// password on the same descriptor is left for the next call. The line ends
// at a newline (a carriage return before it is dropped too) or at the end of
// input; none (error set) when nothing could be read or the line is longer
// than `maxBytes`.
std::optional<QByteArray> readPasswordLine(int fd, qsizetype maxBytes, QString* error);

// Shows the prompt on the terminal and reads a line typed without echo.
// None (error set) when there is no terminal to ask at.
std::optional<QByteArray> readPasswordFromTerminal(const QString& prompt, qsizetype maxBytes,
                                                   QString* error);
