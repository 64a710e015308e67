// The program's texts by number (the string table). All texts are UTF-8;
// they are converted to code page 936 only where bytes leave the program.
#pragma once

#include "core/text/TextId.h"

#include <QString>
#include <string_view>

// The text stored under `id`, or an empty view when the table holds none.
std::string_view loadText(int id);

// The same text as a QString, for the windows.
inline QString loadQString(int id) {
    const std::string_view text = loadText(id);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
