/*
 * Arrow clicks and the buddy's Up and Down keys meet in step(), which re-reads the field, moves
 * the position and writes it back. The text therefore has priority, and m_pos counts only when the
 * text is no integer. setBuddy carves the control's place out of the buddy's rectangle once, so
 * the buddy must be laid out before the call and share this control's parent.
 */
#include "ui/UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        // Without focus of their own, the buttons leave the caret in the field while they are
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    setFocusPolicy(Qt::NoFocus);
}

void UpDownControl::setBuddy(QLineEdit* buddy) {
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    const int width = std::max(14, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QRect r = buddy->geometry();
    buddy->setGeometry(r.x(), r.y(), std::max(0, r.width() - width), r.height());
    // QRect::right() is x + width - 1, hence the + 1. A buddy at x 10, 100 wide, with a 16-pixel
    // control ends up 84 wide, and the control starts at 109 + 1 - 16 = 94.
    setGeometry(r.right() + 1 - width, r.y(), width, r.height());
}

void UpDownControl::setRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
}

void UpDownControl::step(int delta) {
    if (m_buddy) {
        bool ok = false;
        const int typed = m_buddy->text().trimmed().toInt(&ok);
        if (ok)
            m_pos = typed;
    }
    const int lo = std::min(m_lower, m_upper);
    const int hi = std::max(m_lower, m_upper);
    // A reversed range turns the arrows round.
    const int step = m_lower <= m_upper ? delta : -delta;
    // The clamp follows the step, so typed text outside the range lands on a bound: in 0 to 100, a
    // typed 250 becomes 100 with either arrow.
    m_pos = std::clamp(m_pos + step, lo, hi);
    if (m_buddy)
        m_buddy->setText(QString::number(m_pos));
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? +1 : -1);
            m_buddy->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
