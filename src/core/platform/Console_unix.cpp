#include "core/platform/Console.h"

// A terminal on Linux takes UTF-8 as it is, and hands the arguments over as
// they were typed.
char** useUtf8Console(int, char** argv) {
    return argv;
}

QString argumentText(std::string_view argument) {
    return QString::fromLocal8Bit(argument.data(), qsizetype(argument.size()));
}

QByteArray consoleBytes(const QString& text) {
    return text.toLocal8Bit();
}
