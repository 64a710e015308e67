// What the terminal tools share in reading their command lines: options given
// as "--name=value" or "--name value", whole numbers, and the refusal that
// ends a tool with exit status 2.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// The refusal's message, in the operator's language.
struct BadArguments {
    BadArguments(const QString& text) : message(text.toStdString()) {}
    std::string message;
};

// The text as a whole number; anything else is refused, naming the option.
inline int parseInt(std::string_view name, std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw BadArguments{
            QCoreApplication::translate("CommandLine", "%1 needs an integer, not \"%2\"")
                .arg(QString::fromUtf8(name), QString::fromUtf8(text))};
    return value;
}

// The option argv[i] ("--name=value", or "--name" with its value in the next
// argument, which is then consumed) as name and value. A name outside `known`
// given without "=", or one whose value is missing, is refused.
inline std::pair<std::string_view, std::string_view>
optionValue(int argc, char** argv, int& i, std::initializer_list<std::string_view> known) {
    const std::string_view arg = argv[i];
    if (const auto eq = arg.find('='); eq != std::string_view::npos)
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    if (std::find(known.begin(), known.end(), arg) == known.end())
        throw BadArguments{QCoreApplication::translate("CommandLine", "unknown option %1")
                               .arg(QString::fromUtf8(arg))};
    if (i + 1 >= argc)
        throw BadArguments{QCoreApplication::translate("CommandLine", "%1 needs a value")
                               .arg(QString::fromUtf8(arg))};
    return {arg, argv[++i]};
}

// True when the command line asks for help ("--help" or "-h" before any "--").
inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}
