#include "ui/WorkspacePainter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMdiArea>
#include <QPainter>
#include <algorithm>

namespace {
const QColor kBackground(132, 132, 132);
const QColor kText(200, 200, 200);

// 楷体_GB2312 where the machine has it, else a Kai face with the GB2312 set.
// The size is a cell height (ascent plus descent), as the lines are designed;
// the pixel size is chosen so that the font's line height comes out at it.
QFont kaiFont(int cellHeight) {
    QFont font;
    font.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312"),
                      QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN")});
    font.setWeight(QFont::Medium);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const auto heightAt = [&font](int pixelSize) {
        font.setPixelSize(pixelSize);
        return QFontMetrics(font).height();
    };
    int size = cellHeight;
    const int measured = heightAt(size);
    if (measured > cellHeight)
        size = std::max(1, cellHeight * cellHeight / measured);
    // Fonts do not scale exactly: settle on the largest size that fits.
    while (size > 1 && heightAt(size) > cellHeight)
        --size;
    while (size < cellHeight && heightAt(size + 1) <= cellHeight)
        ++size;
    font.setPixelSize(size);
    return font;
}
} // namespace

const QString WorkspacePainter::kLine1 = QStringLiteral("QDV-2型自动粘度测定仪");
const QString WorkspacePainter::kLine2 = QStringLiteral("樾川仪器有限公司");

QString WorkspacePainter::line1() {
    return QCoreApplication::translate("WorkspacePainter", "QDV-2型自动粘度测定仪");
}

QString WorkspacePainter::line2() {
    return QCoreApplication::translate("WorkspacePainter", "樾川仪器有限公司");
}

WorkspaceLayout workspaceLayout(int W, int H, int w1, int h1, int w2, int h2) {
    WorkspaceLayout p;
    p.x1 = (W - w1) / 2;
    p.y1 = (H - h1) / 6;
    p.x2 = (W - w2) / 2;
    // The gap counts from the top of line 1 by the height of line 2 itself.
    p.y2 = p.y1 + h2 + 60;
    return p;
}

WorkspacePainter::~WorkspacePainter() {
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

void WorkspacePainter::attach(QMdiArea* workspace) {
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = workspace ? workspace->viewport() : nullptr;
    if (m_viewport)
        m_viewport->installEventFilter(this);
}

QPixmap WorkspacePainter::composeBackground(QSize size, qreal devicePixelRatio) {
    const QFont font1 = kaiFont(60);
    const QFont font2 = kaiFont(30);
    const int W = size.width();
    const int H = size.height();

    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(kBackground);
    QPainter p(&image);
    p.setPen(kText);
    p.setBackgroundMode(Qt::TransparentMode);

    const QFontMetrics fm1(font1);
    const QFontMetrics fm2(font2);
    const WorkspaceLayout at = workspaceLayout(W, H, fm1.horizontalAdvance(line1()), fm1.height(),
                                               fm2.horizontalAdvance(line2()), fm2.height());
    p.setFont(font1);
    p.drawText(QPoint(at.x1, at.y1 + fm1.ascent()), line1());
    p.setFont(font2);
    p.drawText(QPoint(at.x2, at.y2 + fm2.ascent()), line2());
    p.end();
    return image;
}

bool WorkspacePainter::eventFilter(QObject* watched, QEvent* event) {
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Paint)
        return onEraseBkgnd(m_viewport);
    return QObject::eventFilter(watched, event);
}

bool WorkspacePainter::onEraseBkgnd(QWidget* target) {
    // The whole background is replaced, so the workspace's own fill is skipped.
    const QPixmap image = composeBackground(target->size(), target->devicePixelRatioF());
    QPainter p(target);
    p.drawPixmap(0, 0, image);
    return true;
}
