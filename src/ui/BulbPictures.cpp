#include "ui/BulbPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>

namespace {
const QColor kIdleBack(128, 255, 255);
const QColor kAbsentBack(128, 128, 128);
const QColor kArrow(0, 128, 0);

// The glass: a filling tube, the measuring bulb between the two timing marks,
// the capillary and the small bulb below it, drawn as one outline.
void drawOutline(QPainter& p) {
    QPainterPath glass;
    glass.setFillRule(Qt::WindingFill); // the pieces overlap: one outline round them all
    glass.addRect(31, 1, 8, 14);
    glass.addEllipse(QRectF(24, 11, 22, 27));
    glass.addRect(33, 35, 4, 17);
    glass.addEllipse(QRectF(28, 49, 14, 12));
    glass.addRect(33, 58, 4, 11);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass.simplified());
    // The timing marks at the top and bottom of the measuring bulb.
    p.drawLine(19, 11, 23, 11);
    p.drawLine(47, 11, 51, 11);
    p.drawLine(19, 38, 23, 38);
    p.drawLine(47, 38, 51, 38);
}

// A dashed shaft inside the bulb and a solid head. The dashes move one fifth of
// their period towards the head with every step, so the five steps shown in
// turn make the liquid seem to flow.
void drawArrow(QPainter& p, bool down, int step) {
    // The shaft spans top..bottom; the head lies beyond it, its tip in the
    // capillary (down) or in the filling tube (up).
    const int top = down ? 15 : 18;
    const int bottom = down ? 34 : 37;
    constexpr int kPeriod = 10; // dash 6, gap 4
    constexpr int kDash = 6;
    constexpr int kShift = kPeriod / kBulbSteps;

    p.setPen(Qt::NoPen);
    p.setBrush(kArrow);
    const int length = bottom - top;
    for (int start = -kPeriod; start < length + kPeriod; start += kPeriod) {
        // Distance from the tail, growing towards the head.
        const int from = start + step * kShift;
        const int a = std::max(from, 0);
        const int b = std::min(from + kDash, length);
        if (b <= a)
            continue;
        const int y0 = down ? top + a : bottom - b;
        p.drawRect(QRect(34, y0, 3, b - a));
    }
    QPolygon head;
    if (down)
        head << QPoint(29, bottom) << QPoint(41, bottom) << QPoint(35, bottom + 7);
    else
        head << QPoint(29, top) << QPoint(41, top) << QPoint(35, top - 7);
    p.drawPolygon(head);
}
} // namespace

QPixmap bulbPicture(int id) {
    if (id < kBulbIdle || id > kBulbAbsent)
        return {};
    QPixmap picture(kBulbSize, kBulbSize);
    picture.fill(id == kBulbAbsent ? kAbsentBack : kIdleBack);
    QPainter p(&picture);
    // Plain pixels in the stated colours, as the 256-colour pictures have.
    p.setRenderHint(QPainter::Antialiasing, false);
    drawOutline(p);
    if (id >= kBulbDownFirst && id < kBulbDownFirst + kBulbSteps)
        drawArrow(p, true, id - kBulbDownFirst);
    else if (id >= kBulbUpFirst && id < kBulbUpFirst + kBulbSteps)
        drawArrow(p, false, id - kBulbUpFirst);
    return picture;
}
