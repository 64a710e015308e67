#include "ui/UnitView.h"

#include "ui/BulbPictures.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/TestParametersDialog.h"
#include "core/unit/MeasuringUnit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {
// The flag label's text until the first status frame sets it.
const QString kNormal = QStringLiteral("正常");
} // namespace

UnitView::UnitView(MeasuringUnit& unit, TubeList& tubes, QWidget* parent)
    : QWidget(parent), m_unit(unit), m_tubes(tubes) {
    // Form 101: 104 x 262 dialog units.
    setFont(DialogFont());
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
    connect(m_pStart, &QPushButton::clicked, this, &UnitView::OnStart);

    m_pStop = new QPushButton(QStringLiteral("停止"), this);
    m_pStop->setObjectName(QStringLiteral("button1017"));
    du.Place(m_pStop, 28, 127, 48, 14);
    connect(m_pStop, &QPushButton::clicked, this, &UnitView::OnStop);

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
    for (const QString& line : m_unit.log())
        m_listLog->addItem(line);

    connect(&m_unit, &MeasuringUnit::statusChanged, this, &UnitView::ShowStatusLabels);
    connect(&m_unit, &MeasuringUnit::pictureChanged, this, &UnitView::ShowPicture);
    connect(&m_unit, &MeasuringUnit::controlsChanged, this, &UnitView::ShowControls);
    connect(&m_unit, &MeasuringUnit::logCleared, m_listLog, &QListWidget::clear);
    connect(&m_unit, &MeasuringUnit::logAppended, this, [this](const QString& line) {
        m_listLog->addItem(line);
        m_listLog->scrollToBottom();
    });
    connect(&m_unit, &MeasuringUnit::reportFailed, this,
            [this](const QString& message) { ZelvWarning(this, message); });
}

UnitView::~UnitView() = default;

QStringList UnitView::LogLines() const {
    QStringList lines;
    for (int i = 0; i < m_listLog->count(); ++i)
        lines.append(m_listLog->item(i)->text());
    return lines;
}

QString UnitView::StatusText() const {
    return m_pStatusLabel->text();
}

QString UnitView::StatusFlag() const {
    return m_pFlagLabel->text();
}

void UnitView::OnStart() {
    UnitRecord parameters = m_unit.record();
    TestParametersDialog dialog(parameters, m_tubes, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_unit.start(parameters);
}

void UnitView::OnStop() {
    m_unit.stop();
}

void UnitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The log takes what a taller column offers below the form's controls,
    // keeping the form's margin beneath it; it never gets smaller than laid out.
    const DialogUnits du(font());
    const QRect laidOut = du.Rect(13, 154, 83, 101);
    const int bottomMargin = du.Y(262) - du.Y(255);
    m_listLog->setGeometry(laidOut.x(), laidOut.y(), laidOut.width(),
                           std::max(laidOut.height(), height() - laidOut.y() - bottomMargin));
}

void UnitView::ShowPicture(int id) {
    m_nPictureId = id;
    m_pPicture->setPixmap(BulbPicture(id));
}

void UnitView::ShowStatusLabels() {
    m_pStatusLabel->setText(m_unit.statusText());
    m_pFlagLabel->setText(m_unit.statusFlag());
    // The flag is drawn red exactly while it reads 异常.
    QPalette palette = m_pFlagLabel->palette();
    palette.setColor(QPalette::WindowText, m_unit.isFault()
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_pFlagLabel->setPalette(palette);
}

void UnitView::ShowControls() {
    m_pStart->setEnabled(m_unit.canStart());
    m_pStop->setEnabled(m_unit.canStop());
}
