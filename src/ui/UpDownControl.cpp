#include "ui/UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    m_pUp = new QToolButton(this);
    m_pUp->setObjectName(QStringLiteral("up"));
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown = new QToolButton(this);
    m_pDown->setObjectName(QStringLiteral("down"));
    m_pDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_pUp, m_pDown}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
    setFocusPolicy(Qt::NoFocus);
}

void UpDownControl::SetBuddy(QLineEdit* buddy) {
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    const int width = std::max(14, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QRect r = buddy->geometry();
    buddy->setGeometry(r.x(), r.y(), std::max(0, r.width() - width), r.height());
    setGeometry(r.right() + 1 - width, r.y(), width, r.height());
}

void UpDownControl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    m_nPos = std::clamp(m_nPos, std::min(lower, upper), std::max(lower, upper));
}

void UpDownControl::Step(int delta) {
    if (m_pBuddy) {
        bool ok = false;
        const int typed = m_pBuddy->text().trimmed().toInt(&ok);
        if (ok)
            m_nPos = typed;
    }
    const int lo = std::min(m_nLower, m_nUpper);
    const int hi = std::max(m_nLower, m_nUpper);
    // A reversed range turns the arrows round.
    const int step = m_nLower <= m_nUpper ? delta : -delta;
    m_nPos = std::clamp(m_nPos + step, lo, hi);
    if (m_pBuddy)
        m_pBuddy->setText(QString::number(m_nPos));
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            m_pBuddy->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_pUp->setGeometry(0, 0, width(), half);
    m_pDown->setGeometry(0, half, width(), height() - half);
}
