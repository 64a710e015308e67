// Places controls at positions given in dialog units, as the forms and dialogs
// are laid out: x in quarters and y in eighths of the dialog font's average
// character width and height.
#pragma once

#include "ui/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QWidget>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics fm(font);
        // The average width of the Latin alphabet, as the dialog base unit.
        const QString sample =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_charWidth = (fm.horizontalAdvance(sample) / 26 + 1) / 2;
        m_charHeight = fm.height();
    }
    int pixelsX(int du) const { return du * m_charWidth / 4; }
    int pixelsY(int du) const { return du * m_charHeight / 8; }
    QRect rect(int x, int y, int w, int h) const { return QRect(pixelsX(x), pixelsY(y), pixelsX(w), pixelsY(h)); }
    void place(QWidget* w, int x, int y, int cx, int cy) const {
        w->setGeometry(rect(x, y, cx, cy));
    }

private:
    int m_charWidth = 6;
    int m_charHeight = 13;
};
