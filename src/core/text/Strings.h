// The program's texts by number (the string table). All texts are UTF-8;
// they are converted to code page 936 only where bytes leave the program.
// The windows show them in the language installed (translation context
// "TextTable"); what leaves the program stays as written.
#pragma once

#include "core/text/TextId.h"

#include <QString>
#include <string_view>

// The text stored under `id` as written (untranslated UTF-8), or an empty
// view when the table holds none: for what is sent or written out.
std::string_view loadText(int id);

// The same text as the windows and the status show it: translated into the
// language installed (as written in Chinese).
QString loadQString(int id);
