/*
 * Paints the icons in code instead of loading pictures. The application and unit icons are drawn
 * directly in pixels for each size and share one glass outline, while the toolbar icons hand a
 * drawing function to a common painter that scales a 16-unit grid to the wanted size. Everything
 * is painted into a QPixmap, so the QGuiApplication must exist before an icon is asked for.
 */
#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The viscometer glass scaled into `box`: filling tube, bulb, capillary.
QPainterPath glass(const QRectF& box) {
    // The pieces must overlap to merge into one outline: the tube ends at 0.25 h and the bulb
    // starts at 0.18 h; the bulb ends at 0.60 h and the capillary starts at 0.55 h.
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal cx = box.center().x();
    QPainterPath glass;
    glass.setFillRule(Qt::WindingFill); // the pieces overlap: one outline round them all
    glass.addRect(QRectF(cx - w * 0.08, box.top(), w * 0.16, h * 0.25));
    glass.addEllipse(QRectF(cx - w * 0.25, box.top() + h * 0.18, w * 0.5, h * 0.42));
    glass.addRect(QRectF(cx - w * 0.05, box.top() + h * 0.55, w * 0.10, h * 0.45));
    return glass.simplified();
}

QPixmap appPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border from being cut off: at size 16 the rectangle
    // runs from 0.5 to 15.5 and its stroke covers 0 to 16.
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    p.setPen(QPen(QColor(0, 40, 90), 1));
    p.setBrush(QColor(0, 90, 160));
    p.drawRoundedRect(r, size / 6.0, size / 6.0);
    const QRectF inner = r.adjusted(size * 0.2, size * 0.12, -size * 0.2, -size * 0.12);
    p.setBrush(QColor(128, 255, 255));
    p.setPen(QPen(Qt::white, std::max(1.0, size / 24.0)));
    p.drawPath(glass(inner));
    return pm;
}

QPixmap unitPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A page with a folded corner, and the glass on it.
    const qreal m = size * 0.12;
    const qreal fold = size * 0.25;
    QPainterPath page;
    page.moveTo(m, 0.5);
    page.lineTo(size - m - fold, 0.5);
    page.lineTo(size - m, fold);
    page.lineTo(size - m, size - 0.5);
    page.lineTo(m, size - 0.5);
    page.closeSubpath();
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(128, 255, 255));
    p.setPen(QPen(QColor(0, 128, 0), std::max(1.0, size / 24.0)));
    p.drawPath(glass(QRectF(size * 0.3, size * 0.2, size * 0.4, size * 0.7)));
    return pm;
}
// A toolbar picture of `size` pixels, drawn by `draw` on a 16 × 16 grid.
template <typename Draw> QPixmap toolPixmap(int size, Draw draw) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale with the coordinates: at size 24 the factor is 1.5, so a 0.8 pen comes out
    // 1.2 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pm;
}

template <typename Draw> QIcon toolIcon(Draw draw) {
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(toolPixmap(size, draw));
    return icon;
}

const QColor kOutline(40, 40, 40);

// A sheet of paper with a folded corner and three lines of text.
void drawSheet(QPainter& p, const QRectF& r) {
    const qreal fold = r.width() * 0.32;
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(Qt::NoBrush);
    // Adds just the two inner edges of the fold; its diagonal is already part of the sheet's
    // outline.
    p.drawPolyline(
        QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                   QPointF(r.right(), r.top() + fold)}));
    p.setPen(QPen(QColor(70, 110, 190), 0.8));
    for (int line = 0; line < 3; ++line) {
        // For a sheet 8.5 wide and 10.5 high with its top at 0.5, the fold is 2.72 and the lines
        // fall at about 4.82, 6.61 and 8.41, clear of the bottom at 11.
        const qreal y = r.top() + fold + 1.6 + line * (r.height() - fold - 2.4) / 3.0;
        p.drawLine(QPointF(r.left() + 1.6, y), QPointF(r.right() - 1.6, y));
    }
}

void drawScissors(QPainter& p) {
    // Two blades crossing at the pivot, each ending in a ring below.
    p.setPen(QPen(QColor(90, 90, 100), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 1.0), QPointF(10.2, 10.2));
    p.drawLine(QPointF(11.5, 1.0), QPointF(5.8, 10.2));
    p.setPen(QPen(QColor(180, 30, 30), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.6, 12.4), 2.3, 2.3);
    p.drawEllipse(QPointF(11.4, 12.4), 2.3, 2.3);
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    // The blades cross at about (8.0, 6.65), so the pivot has to move if their end points do.
    p.drawEllipse(QPointF(8.0, 6.7), 0.9, 0.9);
}

void drawCopy(QPainter& p) {
    drawSheet(p, QRectF(1.5, 0.5, 8.5, 10.5));
    // Painted second, so that its white fill hides the corner of the first sheet beneath it.
    drawSheet(p, QRectF(6.0, 5.0, 8.5, 10.5));
}

void drawPaste(QPainter& p) {
    // The board, the sheet on it, the clip at the top.
    p.setPen(QPen(QColor(90, 55, 20), 0.8));
    p.setBrush(QColor(190, 130, 60));
    p.drawRoundedRect(QRectF(1.5, 2.0, 11.0, 13.5), 1.2, 1.2);
    drawSheet(p, QRectF(6.0, 5.5, 8.5, 10.0));
    // drawSheet leaves its blue pen and an empty brush on the painter, so both are set again for
    // the clip.
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(4.0, 0.5, 6.0, 3.2), 0.8, 0.8);
}
} // namespace

QIcon cutIcon() {
    return toolIcon(drawScissors);
}

QIcon copyIcon() {
    return toolIcon(drawCopy);
}

QIcon pasteIcon() {
    return toolIcon(drawPaste);
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(appPixmap(size));
    return icon;
}

QIcon unitIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(unitPixmap(size));
    return icon;
}
