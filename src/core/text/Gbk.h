// Code page 936 (GBK): the encoding of every byte the program writes for other
// programs (reports, the tube file) and of the tube numbers' bytes.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);
