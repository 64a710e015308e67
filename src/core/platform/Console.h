// The terminal programs speak UTF-8 on every platform: their output is the
// same bytes when redirected to a file, and their arguments reach them as
// typed. On Windows the console is told so (it shows the Chinese texts), and
// the arguments are taken from the command line itself rather than through
// the ANSI code page, which has no Chinese outside Chinese Windows. One
// implementation per platform: Console_unix.cpp, Console_win.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

// Call first in main(); returns the arguments, valid until exit.
char** useUtf8Console(int argc, char** argv);

// An argument as text: the locale's encoding on Linux (file names are bytes
// there), UTF-8 on Windows (see above).
QString argumentText(std::string_view argument);

// A text as the bytes the terminal shows: the locale's encoding on Linux,
// UTF-8 on Windows.
QByteArray consoleBytes(const QString& text);
