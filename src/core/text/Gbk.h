// Code page 936 (GBK): the encoding of every byte the program writes for other
// programs (reports, the tube file) and of the tube numbers' bytes.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);
