/*
 * Switches console output to UTF-8 and rebuilds the arguments as UTF-8 from the wide command line,
 * which argumentText() then decodes.
 */
#include "core/platform/Console.h"

#include <QString>
#include <string>
#include <vector>
#include <windows.h>

char** useUtf8Console(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc)
        return argv;
    // Static, because the returned pointers reach into these strings after the function returns.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        texts.push_back(QString::fromWCharArray(wide[i]).toStdString());
    LocalFree(wide);
    // Pointers are taken only once all strings are in place: a vector that grew would move them.
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers.data();
}

QString argumentText(std::string_view argument) {
    return QString::fromUtf8(argument.data(), qsizetype(argument.size()));
}

QByteArray consoleBytes(const QString& text) {
    return text.toUtf8();
}
