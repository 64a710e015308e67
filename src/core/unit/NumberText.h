// The printed form of a figure, shared by the unit's log lines, the report
// files and zelv-calc, so that a value reads the same everywhere.
//
// Finite values print exactly as printf's "%*.*f" does in the C locale
// (correctly rounded, ties to even on the exact binary value), whatever
// locale the program runs under: report files are read by other programs.
//
// Non-finite values (a blank time of 0, a result without flow times, the
// square root of a negative number) print as "nan", "inf" or "-inf", right
// aligned in the same field width, so rows keep their layout and programs that
// read the reports with strtod() get the value back. Not-a-number prints
// without a sign whatever its sign bit says.
#pragma once

#include <QString>

// "%<width>.<precision>f" of `value`, with the non-finite words above.
QString fixedText(double value, int precision, int width = 0);

// "%.9g" of `value` (enough digits for a single-precision value to read back
// to the same bits), with the same non-finite words.
QString roundTripText(float value);

// A figure as a JSON value for the terminal tools: RoundTripText, and for a
// non-finite value that word as a JSON string, since JSON has no number for it.
QString jsonNumber(float value);
