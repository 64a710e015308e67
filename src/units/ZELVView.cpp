#include "ZELVView.h"

#include "link/Protocol.h"
#include "link/SerialPort.h"
#include "res/Bulbs.h"
#include "res/DialogUnits.h"
#include "res/Strings.h"
#include "shell/MainFrm.h"
#include "shell/ZELVApp.h"
#include "units/GetDlg.h"
#include "units/Report.h"
#include "units/ReportWriter.h"
#include "units/RunLog.h"
#include "units/Viscosity.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimerEvent>

namespace {
constexpr int kStartTimer = 1;
constexpr int kStartPeriodMs = 400;
constexpr int kRunTimer = 2;
constexpr int kRunPeriodMs = 200;
constexpr int kAbsentPicture = 169;
constexpr int kIdlePicture = 158;

const QString kNormal = QStringLiteral("正常");
const QString kFault = QStringLiteral("异常");

// The sample weight a new unit starts with, by measuring method.
float DefaultSampleWeight(int method) {
    switch (method) {
    case 1:
    case 4:
        return 0.125f;
    case 2:
        return 0.13f;
    case 3:
        return 0.2f;
    default:
        return 0.0f;
    }
}
} // namespace

CZELVView::CZELVView(CMainFrame* mainFrame, QWidget* parent)
    : QWidget(parent), m_pMainFrame(mainFrame) {
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceLimitMs);
    connect(&m_silence, &QTimer::timeout, this, &CZELVView::OnSilence);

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
    ShowPicture(kIdlePicture);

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
}

CZELVView::~CZELVView() {
    if (m_bRegistered && m_pMainFrame)
        m_pMainFrame->UnregisterUnit(this);
}

void CZELVView::OnInitialUpdate() {
    // Both labels start blank until the first status frame.
    ShowStatusLabels();

    static_cast<UnitRecord&>(*this) = UnitRecord{};
    m_nMode = 1;
    m_nPreheatCount = 2;
    m_nMeasureCount = 3;
    m_nSampleNo = m_pMainFrame->NextSlot();
    m_pMainFrame->RegisterUnit(this);
    m_bRegistered = true;
    m_fSampleWeight = DefaultSampleWeight(theApp()->MeasureMethod);
}

QStringList CZELVView::LogLines() const {
    QStringList lines;
    for (int i = 0; i < m_listLog->count(); ++i)
        lines.append(m_listLog->item(i)->text());
    return lines;
}

void CZELVView::OnStart() {
    CGetDlg dialog(*this, theApp()->TubeNumberList, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pStart->setEnabled(false);
    m_pStop->setEnabled(true);
    m_bRunAsked = true;
    SendStartRun();
    m_timers.Set(kStartTimer, kStartPeriodMs);
    WatchSilence();
    m_nState = 0;
    m_listLog->clear();
    m_nMeasureRun = 0;
    m_nPreheatRun = 0;
}

void CZELVView::OnStop() {
    m_pStart->setEnabled(true);
    m_pStop->setEnabled(true);
    m_bShownAbsent = false;
    SendStopRun();
    m_timers.Kill(kStartTimer);
    m_timers.Kill(kRunTimer);
    m_bRunning = false;
    m_bRunAsked = false;
    m_silence.stop();
    m_nState = 0;
    ShowIdle();
}

void CZELVView::ShowIdle() {
    m_pStart->setEnabled(true);
    ShowPicture(kIdlePicture);
}

void CZELVView::OnTimer(int id) {
    if (id == kStartTimer && !m_bRunning) {
        m_timers.Kill(kStartTimer);
        SendStartRun();
        m_timers.Set(kStartTimer, kStartPeriodMs);
        return;
    }
    m_nAnimFrame = (m_nAnimFrame + 1) % 5;
    ShowPicture(PictureForStatus(m_nStatusCode, m_nAnimFrame));
}

void CZELVView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The log takes what a taller column offers below the form's controls,
    // keeping the form's margin beneath it; it never gets smaller than laid out.
    const DialogUnits du(font());
    const QRect laidOut = du.Rect(13, 154, 83, 101);
    const int bottomMargin = du.Y(262) - du.Y(255);
    m_listLog->setGeometry(laidOut.x(), laidOut.y(), laidOut.width(),
                           std::max(laidOut.height(), height() - laidOut.y() - bottomMargin));
}

void CZELVView::timerEvent(QTimerEvent* event) {
    if (const int id = m_timers.IdOf(event->timerId()))
        OnTimer(id);
    else
        QWidget::timerEvent(event);
}

void CZELVView::StartRunTimer() {
    WatchSilence();
    if (m_bRunning)
        return;
    m_bRunning = true;
    m_timers.Set(kRunTimer, kRunPeriodMs);
}

void CZELVView::SetPresent(bool present) {
    if (!present) {
        m_pStart->setEnabled(false);
        m_pStop->setEnabled(false);
        ShowPicture(kAbsentPicture);
        m_bShownAbsent = true;
        return;
    }
    if (!m_bShownAbsent)
        return;
    // The instrument reports the unit again: give back what its run state
    // calls for, instead of leaving it disabled until the program restarts.
    m_bShownAbsent = false;
    const bool idle = !m_bRunning && !m_timers.IsActive(kStartTimer);
    m_pStart->setEnabled(idle);
    m_pStop->setEnabled(true);
    if (idle)
        ShowPicture(kIdlePicture);
}

void CZELVView::OnLineLost() {
    if (m_bRunAsked || m_bRunning) {
        // Ends as Stop would; its StopRun has no line to go out on.
        OnStop();
        AppendLog(QStringLiteral("串口断开，测定停止"));
    }
    SetPresent(false);
}

void CZELVView::HandleStatus(std::uint8_t status) {
    const StatusInfo info = DecodeStatusByte(status);
    m_nStatusCode = info.code;
    m_strStatusText = LoadQString(info.textId);
    if (info.fault) {
        m_strStatusFlag = kFault;
    } else {
        m_strStatusFlag = kNormal;
        if (m_nState == 7 && m_bRunning && info.code == 1)
            OnStop();
        else if (info.code < 9)
            m_nState = info.code - 1;
    }
    ShowStatusLabels();
}

int CZELVView::HandleData(const std::uint8_t* frame, int available) {
    WatchSilence();
    const FrameSize size = UnitFrameLength(frame, std::size_t(std::max(available, 0)));
    if (size.RejectedResult()) {
        if (m_bRunAsked)
            OnStop();
        else
            LogUnaskedResult(frame, 0);
        return 0;
    }
    if (size.kind != FrameSize::Complete)
        return 0;
    switch (size.type) {
    case Wire::kTypeStatus:
        HandleStatus(frame[4]);
        break;
    case Wire::kTypeMeasureTime:
        ++m_nMeasureRun;
        AppendLog(MeasureLine(m_nMeasureRun, DecodeTime(frame + 4)));
        break;
    case Wire::kTypeWarmupTime:
        ++m_nPreheatRun;
        AppendLog(WarmupLine(m_nPreheatRun, DecodeTime(frame + 4)));
        break;
    case Wire::kTypeResult: {
        if (!m_bRunAsked) {
            LogUnaskedResult(frame, static_cast<std::int8_t>(frame[4]));
            return size.length;
        }
        const int length = HandleResult(frame);
        OnStop();
        return length;
    }
    }
    return size.length;
}

int CZELVView::HandleResult(const std::uint8_t* frame) {
    const int count = static_cast<std::int8_t>(frame[4]);
    float times[Wire::kMaxResultTimes] = {};
    for (int i = 0; i < count; ++i)
        times[i] = DecodeTime(frame + 5 + 4 * i);
    TakeResult(*this, times, count, QDateTime::currentSecsSinceEpoch());
    AppendLog(AverageLine(*this));
    CalcViscosity();
    if (m_nMode == 1)
        for (const QString& line : FigureLines(*this, theApp()->MeasureMethod))
            AppendLog(line);
    return 5 + 4 * count;
}

// The instrument ran a test nobody asked this unit for. Its times are shown,
// but a run the operator did not start must not reach the figures or the
// reports, and there is no run of ours to stop.
void CZELVView::LogUnaskedResult(const std::uint8_t* frame, int count) {
    float times[Wire::kMaxResultTimes] = {};
    for (int i = 0; i < count; ++i)
        times[i] = DecodeTime(frame + 5 + 4 * i);
    for (const QString& line : UnaskedResultLines(times, count))
        AppendLog(line);
}

void CZELVView::SetSilenceLimit(int ms) {
    m_silence.setInterval(ms);
}

// Counts the silence of a run asked for from now: its start, and every frame
// or acknowledgement the instrument sends for the unit.
void CZELVView::WatchSilence() {
    if (!m_bRunAsked)
        return;
    m_tLastHeardMs = QDateTime::currentMSecsSinceEpoch();
    m_silence.start();
}

// Split or lost frames can leave a run waiting for ever; the operator learns
// of it here, once per silence, and decides whether to stop it.
void CZELVView::OnSilence() {
    if (m_bRunAsked)
        AppendLog(SilenceLine(QDateTime::fromMSecsSinceEpoch(m_tLastHeardMs).time()));
}

void CZELVView::CalcViscosity() {
    ComputeFigures(*this, theApp()->MeasureMethod);
    if (m_nMode != 0)
        WriteSampleReport();
    else
        WriteBlankReport();
}

void CZELVView::WriteSampleReport() {
    const int port = PortNumberFromSetting(theApp()->m_szPortSetting);
    WriteReportFile(this, ReportFileName(*this),
                    SampleReportBlock(*this, theApp()->MeasureMethod, port));
}

void CZELVView::WriteBlankReport() {
    const int port = PortNumberFromSetting(theApp()->m_szPortSetting);
    WriteReportFile(this, ReportFileName(*this), BlankReportBlock(*this, port));
}

void CZELVView::ShowPicture(int id) {
    m_nPictureId = id;
    m_pPicture->setPixmap(BulbPicture(id));
}

void CZELVView::ShowStatusLabels() {
    m_pStatusLabel->setText(m_strStatusText);
    m_pFlagLabel->setText(m_strStatusFlag);
    // The flag is drawn red exactly while it reads 异常.
    QPalette palette = m_pFlagLabel->palette();
    palette.setColor(QPalette::WindowText, m_strStatusFlag == kFault
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    m_pFlagLabel->setPalette(palette);
}

void CZELVView::AppendLog(const QString& line) {
    m_listLog->addItem(line);
    m_listLog->scrollToBottom();
}

void CZELVView::SendStartRun() {
    const Command6 command = EncodeStartRun(m_nUnitIndex + 1, m_nPreheatCount, m_nMeasureCount);
    Send(command.data(), int(command.size()));
}

void CZELVView::SendStopRun() {
    const Command4 command = EncodeStopRun(m_nUnitIndex + 1);
    Send(command.data(), int(command.size()));
}

void CZELVView::Send(const std::uint8_t* bytes, int length) {
    if (CSerialPort* port = m_pMainFrame->GetSerialPort())
        port->Send(bytes, length);
}
