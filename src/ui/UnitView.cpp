#include "ui/UnitView.h"

#include "core/settings/StationSettings.h"

#include "ui/BulbPictures.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/TestParametersDialog.h"
#include "core/unit/MeasuringUnit.h"

#include <QLabel>
#include <QColor>
#include <QListWidget>
#include <QListWidgetItem>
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
    setFont(dialogFont());
    const DialogUnits du(font());
    setMinimumSize(du.pixelsX(104), du.pixelsY(262));

    auto* caption = new QLabel(QStringLiteral("当前状态:"), this);
    du.place(caption, 15, 7, 38, 8);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusText"));
    du.place(m_statusLabel, 13, 23, 49, 12);

    m_flagLabel = new QLabel(kNormal, this);
    m_flagLabel->setObjectName(QStringLiteral("statusFlag"));
    du.place(m_flagLabel, 68, 7, 20, 8);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("bulbPicture"));
    m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picture->setAlignment(Qt::AlignCenter);
    du.place(m_picture, 27, 43, 48, 48);
    showPicture(m_unit.picture());

    m_start = new QPushButton(QStringLiteral("开始"), this);
    m_start->setObjectName(QStringLiteral("startButton"));
    du.place(m_start, 27, 104, 48, 14);
    connect(m_start, &QPushButton::clicked, this, &UnitView::onStart);

    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    du.place(m_stop, 28, 127, 48, 14);
    connect(m_stop, &QPushButton::clicked, this, &UnitView::onStop);

    m_listLog = new QListWidget(this);
    m_listLog->setObjectName(QStringLiteral("runLog"));
    m_listLog->setSelectionMode(QAbstractItemView::NoSelection);
    // A log, not a choice: no selection and no focus frame on a line, and a
    // monospaced face so its columns line up as the instrument's do.
    m_listLog->setFocusPolicy(Qt::NoFocus);
    m_listLog->setFont(monospacedFont());
    m_listLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    du.place(m_listLog, 13, 154, 83, 101);

    // Both labels start blank until the first status frame.
    showStatusLabels();
    showControls();
    for (const QString& line : m_unit.log())
        m_listLog->addItem(line);

    connect(&m_unit, &MeasuringUnit::statusChanged, this, &UnitView::showStatusLabels);
    connect(&m_unit, &MeasuringUnit::pictureChanged, this, &UnitView::showPicture);
    connect(&m_unit, &MeasuringUnit::controlsChanged, this, &UnitView::showControls);
    connect(&m_unit, &MeasuringUnit::logCleared, m_listLog, &QListWidget::clear);
    connect(&m_unit, &MeasuringUnit::logAppended, this, [this](const QString& line) {
        m_listLog->addItem(line);
        m_listLog->scrollToBottom();
    });
    // A failed check stands out in red.
    connect(&m_unit, &MeasuringUnit::alertAppended, this, [this](const QString& line) {
        auto* item = new QListWidgetItem(line, m_listLog);
        item->setForeground(QColor(0xC0, 0x00, 0x00));
        m_listLog->scrollToBottom();
    });
    connect(&m_unit, &MeasuringUnit::reportFailed, this,
            [this](const QString& message) { zelvWarning(this, message); });
}

UnitView::~UnitView() = default;

QStringList UnitView::logLines() const {
    QStringList lines;
    for (int i = 0; i < m_listLog->count(); ++i)
        lines.append(m_listLog->item(i)->text());
    return lines;
}

QString UnitView::statusText() const {
    return m_statusLabel->text();
}

QString UnitView::statusFlag() const {
    return m_flagLabel->text();
}

void UnitView::onStart() {
    UnitRecord parameters = m_unit.record();
    TestParametersDialog dialog(parameters, m_tubes, this);
    dialog.setBlankMeasuredLookup(
        [this](const QString& tube) { return m_unit.settings().blankMeasured(tube); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_unit.start(parameters, dialog.tubeText());
}

void UnitView::onStop() {
    m_unit.stop();
}

void UnitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The log takes what a taller column offers below the form's controls,
    // keeping the form's margin beneath it; it never gets smaller than laid out.
    const DialogUnits du(font());
    const QRect laidOut = du.rect(13, 154, 83, 101);
    const int bottomMargin = du.pixelsY(262) - du.pixelsY(255);
    m_listLog->setGeometry(laidOut.x(), laidOut.y(), laidOut.width(),
                           std::max(laidOut.height(), height() - laidOut.y() - bottomMargin));
}

void UnitView::showPicture(int id) {
    m_pictureId = id;
    m_picture->setPixmap(bulbPicture(id));
}

void UnitView::showStatusLabels() {
    m_statusLabel->setText(m_unit.statusText());
    m_flagLabel->setText(m_unit.statusFlag());
    // The flag is drawn red exactly while it reads 异常.
    QPalette palette = m_flagLabel->palette();
    palette.setColor(QPalette::WindowText, m_unit.isFault()
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_flagLabel->setPalette(palette);
}

void UnitView::showControls() {
    m_start->setEnabled(m_unit.canStart());
    m_stop->setEnabled(m_unit.canStop());
}
