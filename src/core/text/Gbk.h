// Code page 936 (GBK): the encoding of every byte the program writes for other
// programs (reports, the tube file) and of the tube numbers' bytes.
#pragma once

#include <QByteArray>
#include <QString>

// `ok`, when given, is false when the text holds a character the code page
// lacks (written as '?').
//
// One implementation per platform: Gbk_unix.cpp (Qt's codec), Gbk_win.cpp
// (the system's code page 936); both give the same bytes.
QByteArray toGbk(const QString& text, bool* ok = nullptr);
// A lead byte that ends `bytes` is left out.
QString fromGbk(const QByteArray& bytes);
