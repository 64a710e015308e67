#include "ui/UnitView.h"

#include "core/settings/StationSettings.h"

#include "core/unit/MeasuringUnit.h"
#include "ui/BulbPictures.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/TestParametersDialog.h"

#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {
// Failed checks and faults; a passed run.
const QColor kAlertColour(0xC0, 0x00, 0x00);
const QColor kPassedColour(0x00, 0x80, 0x00);
} // namespace

UnitView::UnitView(MeasuringUnit& unit, TubeList& tubes, QWidget* parent)
    : QWidget(parent), m_unit(unit), m_tubes(tubes) {
    // Form 101: 104 dialog units wide; its controls down to Stop where the
    // form places them.
    setFont(dialogFont());
    const DialogUnits du(font());

    m_caption = new QLabel(this);
    du.place(m_caption, 15, 7, 38, 8);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusText"));
    du.place(m_statusLabel, 13, 23, 49, 12);

    m_flagLabel = new QLabel(this);
    m_flagLabel->setObjectName(QStringLiteral("statusFlag"));
    du.place(m_flagLabel, 68, 7, 20, 8);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("bulbPicture"));
    m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picture->setAlignment(Qt::AlignCenter);
    du.place(m_picture, 27, 43, 48, 48);
    showPicture(m_unit.picture());

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("startButton"));
    du.place(m_start, 27, 104, 48, 14);
    connect(m_start, &QPushButton::clicked, this, &UnitView::onStart);

    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    du.place(m_stop, 28, 127, 48, 14);
    connect(m_stop, &QPushButton::clicked, this, &UnitView::onStop);

    // The verdict and the fault stand out; both keep to the column's width.
    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setWordWrap(true);
    m_verdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = font();
    bold.setBold(true);
    m_verdict->setFont(bold);

    m_fault = new QLabel(this);
    m_fault->setObjectName(QStringLiteral("faultNotice"));
    m_fault->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette faultPalette = m_fault->palette();
    faultPalette.setColor(QPalette::WindowText, kAlertColour);
    m_fault->setPalette(faultPalette);

    m_listLog = new QListWidget(this);
    m_listLog->setObjectName(QStringLiteral("runLog"));
    m_listLog->setSelectionMode(QAbstractItemView::NoSelection);
    // A log, not a choice: no selection and no focus frame on a line, and a
    // monospaced face so its columns line up as the instrument's do.
    m_listLog->setFocusPolicy(Qt::NoFocus);
    m_listLog->setFont(monospacedFont());
    m_listLog->setUniformItemSizes(true);
    m_listLog->addItem(QStringLiteral("0"));
    m_logRowHeight = m_listLog->sizeHintForRow(0);
    m_listLog->clear();
    setMinimumSize(du.pixelsX(104),
                   logTop(du.pixelsX(104)) + logHeightFor(kLogLinesShown) + bottomMargin());
    layoutBelowButtons();

    retranslateUi();
    // Both labels start blank until the first status frame.
    showStatusLabels();
    showControls();
    showVerdict();
    showFault();
    const QStringList& log = m_unit.log();
    for (int i = 0; i < log.size(); ++i)
        appendLogLine(log[i], m_unit.alertLines().contains(i));

    connect(&m_unit, &MeasuringUnit::statusChanged, this, &UnitView::showStatusLabels);
    connect(&m_unit, &MeasuringUnit::pictureChanged, this, &UnitView::showPicture);
    connect(&m_unit, &MeasuringUnit::controlsChanged, this, &UnitView::showControls);
    connect(&m_unit, &MeasuringUnit::verdictChanged, this, &UnitView::showVerdict);
    connect(&m_unit, &MeasuringUnit::faultChanged, this, &UnitView::showFault);
    connect(&m_unit, &MeasuringUnit::logCleared, m_listLog, &QListWidget::clear);
    connect(&m_unit, &MeasuringUnit::logAppended, this,
            [this](const QString& line) { appendLogLine(line, false); });
    // A failed check or a fault stands out in red.
    connect(&m_unit, &MeasuringUnit::alertAppended, this,
            [this](const QString& line) { appendLogLine(line, true); });
    connect(&m_unit, &MeasuringUnit::reportFailed, this,
            [this](const QString& message) { zelvWarning(this, message); });
}

UnitView::~UnitView() = default;

void UnitView::retranslateUi() {
    m_caption->setText(tr("当前状态:"));
    m_start->setText(tr("开始"));
    m_stop->setText(tr("停止"));
}

void UnitView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // What the unit says, in the language it now speaks.
        showStatusLabels();
        showVerdict();
        showFault();
    }
    QWidget::changeEvent(event);
}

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

void UnitView::setStartRefusal(const QString& reason) {
    m_startRefusal = reason;
    showControls();
}

void UnitView::onStart() {
    if (!m_startRefusal.isEmpty())
        return;
    UnitRecord parameters = m_unit.record();
    TestParametersDialog dialog(parameters, m_tubes, this);
    dialog.setBlankMeasuredLookup(
        [this](const QString& tube) { return m_unit.settings().blankMeasured(tube); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The line may have gone, or the instrument stopped reporting the unit,
    // while the dialog was open: nothing starts that the operator cannot see
    // start, now or when the line comes back (the sample may be gone).
    if (!m_unit.isPresent()) {
        m_unit.keepParameters(parameters, dialog.tubeText());
        m_unit.refuseStart();
        zelvMessageBox(this, kAppCaption,
                       tr("串口断开或测定单元%1不在线，未启动。\n\n参数已保留；"
                          "串口恢复、仪器报告该单元在线后，请确认样品仍在原位，再按“开始”。")
                           .arg(m_unit.slot() + 1),
                       QMessageBox::Warning);
        return;
    }
    m_unit.start(parameters, dialog.tubeText());
}

void UnitView::onStop() {
    if (m_unit.isRunAsked() && m_unit.settings().profileValue(kConfirmStopKey, true).toBool() &&
        !zelvQuestion(this, kAppCaption, tr("停止测定单元%1的测定？").arg(m_unit.slot() + 1)))
        return;
    m_unit.stop();
}

void UnitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitFlag();
    layoutBelowButtons();
}

// Dialog units, as the form's controls: the notices begin below Stop, and
// they and the log keep a narrow margin from the column's edges.
int UnitView::margin() const {
    return DialogUnits(font()).pixelsX(4);
}

int UnitView::bottomMargin() const {
    return DialogUnits(font()).pixelsY(7);
}

int UnitView::verdictTop() const {
    return DialogUnits(font()).pixelsY(145);
}

// Two lines, which a verdict with two failed checks takes at a usual
// column's width; a longer one takes up to four, from the log.
int UnitView::verdictHeight(int width) const {
    const int line = QFontMetrics(m_verdict->font()).lineSpacing();
    const int wrapped = m_verdict->text().isEmpty() ? 0 : m_verdict->heightForWidth(width);
    return std::clamp(wrapped, 2 * line, 4 * line);
}

int UnitView::faultHeight() const {
    return QFontMetrics(m_fault->font()).lineSpacing() + 2;
}

int UnitView::logTop(int width) const {
    return verdictTop() + verdictHeight(width) + faultHeight() + DialogUnits(font()).pixelsY(2);
}

int UnitView::logHeightFor(int lines) const {
    return lines * m_logRowHeight + 2 * m_listLog->frameWidth();
}

void UnitView::layoutBelowButtons() {
    const int left = margin();
    const int width = std::max(0, this->width() - 2 * left);
    m_verdict->setGeometry(left, verdictTop(), width, verdictHeight(width));
    m_fault->setGeometry(left, m_verdict->geometry().bottom() + 1, width, faultHeight());
    const int top = logTop(width);
    m_listLog->setGeometry(left, top, width,
                           std::max(logHeightFor(3), height() - top - bottomMargin()));
}

void UnitView::appendLogLine(const QString& line, bool alert) {
    auto* item = new QListWidgetItem(line, m_listLog);
    if (alert)
        item->setForeground(kAlertColour);
    m_listLog->scrollToBottom();
}

void UnitView::showVerdict() {
    const MeasuringUnit::Verdict verdict = m_unit.verdict();
    const QString text = m_unit.verdictText();
    m_verdict->setText(text);
    m_verdict->setToolTip(text);
    QPalette palette = m_verdict->palette();
    palette.setColor(QPalette::WindowText, verdict == MeasuringUnit::Verdict::Passed ? kPassedColour
                                           : verdict == MeasuringUnit::Verdict::Failed
                                               ? kAlertColour
                                               : this->palette().color(QPalette::WindowText));
    m_verdict->setPalette(palette);
    // A long verdict takes more lines, from the log.
    layoutBelowButtons();
}

void UnitView::showFault() {
    m_fault->setText(m_unit.lastFault());
    m_fault->setToolTip(m_unit.lastFault());
}

void UnitView::showPicture(int id) {
    m_pictureId = id;
    m_picture->setPixmap(bulbPicture(id));
}

void UnitView::showStatusLabels() {
    m_statusLabel->setText(m_unit.statusText());
    m_flagLabel->setText(m_unit.statusFlag());
    fitFlag();
    // The flag is drawn red exactly while it reads 异常.
    QPalette palette = m_flagLabel->palette();
    palette.setColor(QPalette::WindowText, m_unit.isFault()
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_flagLabel->setPalette(palette);
}

// The form's room for the flag fits two Chinese characters; a longer word
// (English) takes what it needs, up to the column's edge.
void UnitView::fitFlag() {
    const int placed = DialogUnits(font()).pixelsX(20);
    m_flagLabel->resize(std::max(placed, std::min(m_flagLabel->sizeHint().width(),
                                                  width() - m_flagLabel->x() - margin())),
                        m_flagLabel->height());
}

void UnitView::showControls() {
    m_start->setEnabled(m_unit.canStart() && m_startRefusal.isEmpty());
    m_start->setToolTip(m_startRefusal);
    m_stop->setEnabled(m_unit.canStop());
}
