// The faces the windows are drawn with, named once.
#pragma once

#include <QFont>

// The dialogs' and forms' face: 宋体 9 pt, or the closest Song face the
// machine has (AR PL UMing on a Linux machine). Its metrics set the dialog
// units, so a face with a much taller line (Noto's CJK faces) comes last.
inline QFont dialogFont() {
    QFont font(QStringLiteral("SimSun"), 9);
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    return font;
}

// A monospaced face with CJK characters exactly two columns wide, so the log
// lines and the reports' columns line up as the instrument prints them.
inline QFont monospacedFont() {
    QFont font(QStringLiteral("Noto Sans Mono CJK SC"), 9);
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans Mono CJK"),
                      QStringLiteral("NSimSun"), QStringLiteral("新宋体"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
