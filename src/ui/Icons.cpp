#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The viscometer glass scaled into `box`: filling tube, bulb, capillary.
QPainterPath glass(const QRectF& box) {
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
} // namespace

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
