/*
 * Lays out the form of one measuring unit and keeps it in step with a MeasuringUnit, which holds
 * the state. While being built, the view pulls the current picture, labels, button states and log;
 * after that the unit's signals drive the same Show methods. Clicks go the other way: OnStart
 * hands over the parameters from an accepted dialog, and OnStop just passes the request on. The
 * buttons change when the unit reports new control states, not in the click handlers.
 */
#include "ZELVView.h"

#include "res/Bulbs.h"
#include "res/DialogUnits.h"
#include "shell/MessageBox.h"
#include "units/GetDlg.h"
#include "units/MeasuringUnit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {
// The flag label's text until the first status frame sets it.
const QString kNormal = QStringLiteral("正常");
} // namespace

CZELVView::CZELVView(MeasuringUnit& unit, TubeNumberList& tubes, QWidget* parent)
    : QWidget(parent), m_unit(unit), m_tubes(tubes) {
    // Form 101: 104 x 262 dialog units.
    setFont(DialogFont());
    // The font is set before this line because the dialog units are worked out from it; the other
    // order would scale the form by the inherited font.
    const DialogUnits du(font());
    setMinimumSize(du.X(104), du.Y(262));

    auto* caption = new QLabel(QStringLiteral("当前状态:"), this);
    du.Place(caption, 15, 7, 38, 8);

    m_pStatusLabel = new QLabel(this);
    m_pStatusLabel->setObjectName(QStringLiteral("label1019"));
    du.Place(m_pStatusLabel, 13, 23, 49, 12);

    m_pFlagLabel = new QLabel(kNormal, this);
    m_pFlagLabel->setObjectName(QStringLiteral("label1020"));
    du.Place(m_pFlagLabel, 68, 7, 20, 8);

    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName(QStringLiteral("picture1026"));
    m_pPicture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pPicture->setAlignment(Qt::AlignCenter);
    du.Place(m_pPicture, 27, 43, 48, 48);
    ShowPicture(m_unit.picture());

    m_pStart = new QPushButton(QStringLiteral("开始"), this);
    m_pStart->setObjectName(QStringLiteral("button1016"));
    du.Place(m_pStart, 27, 104, 48, 14);
    connect(m_pStart, &QPushButton::clicked, this, &CZELVView::OnStart);

    m_pStop = new QPushButton(QStringLiteral("停止"), this);
    m_pStop->setObjectName(QStringLiteral("button1017"));
    du.Place(m_pStop, 28, 127, 48, 14);
    connect(m_pStop, &QPushButton::clicked, this, &CZELVView::OnStop);

    m_listLog = new QListWidget(this);
    m_listLog->setObjectName(QStringLiteral("list1000"));
    m_listLog->setSelectionMode(QAbstractItemView::NoSelection);
    // A log, not a choice: no selection and no focus frame on a line, and a
    // monospaced face so its columns line up as the instrument's do.
    m_listLog->setFocusPolicy(Qt::NoFocus);
    m_listLog->setFont(MonospacedFont());
    m_listLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    du.Place(m_listLog, 13, 154, 83, 101);

    // Both labels start blank until the first status frame.
    ShowStatusLabels();
    ShowControls();
    // Lines logged before this view existed are replayed here, since logAppended brings only later
    // ones.
    for (const QString& line : m_unit.log())
        m_listLog->addItem(line);

    connect(&m_unit, &MeasuringUnit::statusChanged, this, &CZELVView::ShowStatusLabels);
    connect(&m_unit, &MeasuringUnit::pictureChanged, this, &CZELVView::ShowPicture);
    connect(&m_unit, &MeasuringUnit::controlsChanged, this, &CZELVView::ShowControls);
    connect(&m_unit, &MeasuringUnit::logCleared, m_listLog, &QListWidget::clear);
    connect(&m_unit, &MeasuringUnit::logAppended, this, [this](const QString& line) {
        m_listLog->addItem(line);
        m_listLog->scrollToBottom();
    });
    connect(&m_unit, &MeasuringUnit::reportFailed, this,
            [this](const QString& message) { ZelvWarning(this, message); });
}

CZELVView::~CZELVView() = default;

QStringList CZELVView::LogLines() const {
    QStringList lines;
    for (int i = 0; i < m_listLog->count(); ++i)
        lines.append(m_listLog->item(i)->text());
    return lines;
}

QString CZELVView::StatusText() const {
    return m_pStatusLabel->text();
}

QString CZELVView::StatusFlag() const {
    return m_pFlagLabel->text();
}

void CZELVView::OnStart() {
    // The dialog gets a local copy, so cancelling leaves the unit's own record as it was.
    UnitRecord parameters = m_unit.record();
    CGetDlg dialog(parameters, m_tubes, this);
    // exec() runs its own event loop, so the unit's signals still update this form while the
    // dialog is open.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_unit.start(parameters);
}

void CZELVView::OnStop() {
    m_unit.stop();
}

void CZELVView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The log takes what a taller column offers below the form's controls,
    // keeping the form's margin beneath it; it never gets smaller than laid out.
    const DialogUnits du(font());
    // These are the constructor's figures for the log and must change together with them.
    const QRect laidOut = du.Rect(13, 154, 83, 101);
    // The form is 262 units high and the log ends at 154 + 101 = 255, which leaves 7 units. A view
    // of the form's own height thus keeps the log at its laid-out size, give or take rounding.
    const int bottomMargin = du.Y(262) - du.Y(255);
    m_listLog->setGeometry(laidOut.x(), laidOut.y(), laidOut.width(),
                           std::max(laidOut.height(), height() - laidOut.y() - bottomMargin));
}

void CZELVView::ShowPicture(int id) {
    m_nPictureId = id;
    m_pPicture->setPixmap(BulbPicture(id));
}

void CZELVView::ShowStatusLabels() {
    m_pStatusLabel->setText(m_unit.statusText());
    m_pFlagLabel->setText(m_unit.statusFlag());
    // The flag is drawn red exactly while it reads 异常.
    QPalette palette = m_pFlagLabel->palette();
    // The normal colour comes from the form's palette, because the label's own may still hold the
    // red of an earlier fault.
    palette.setColor(QPalette::WindowText, m_unit.isFault()
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_pFlagLabel->setPalette(palette);
}

void CZELVView::ShowControls() {
    m_pStart->setEnabled(m_unit.canStart());
    m_pStop->setEnabled(m_unit.canStop());
}
