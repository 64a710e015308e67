// The results window (查看 > 结果查询): the stored runs, newest first, with
// filters (dates, tube, sample, unit, mode, method, failed checks only),
// sortable columns and the chosen run's details (every flow time, its
// checks, its corrections and the report file it went to). New results
// appear as they are recorded. Export writes the same CSV or JSON as
// zelv-results export; the LIMS drop folder is set here too. The window is
// not modal: the units go on running.
//
// Object names: fromDate, toDate (with useDates), tubeFilter, sampleFilter,
// unitFilter, modeFilter, methodFilter, failedOnly, runTable, runDetails,
// exportButton, limsButton, chartButton, pdfButton, printButton, countLabel.
// 图表 draws the filtered runs; PDF 报告 and 打印 take the chosen run, or the
// runs shown when none is chosen.
//
// Where the store has accounts the table shows each run's review state
// (审核状态) with a filter by it (reviewFilter), and the person signed in
// signs the chosen runs with 审核, 批准 and 拒绝 (reviewButton, approveButton,
// rejectButton, or the table's context menu): the password again in a
// SignDialog, then the signatures go to the recorder, which delivers them
// to the store. While any wait, pendingLabel says how many; once delivered
// the states are read again. The details list each signature of the run.
// Without accounts none of this is there.
//
// The window keeps its size and place in the profile (kGeometryKey) when it
// is closed, and the station closes it when it ends. The first time, it
// takes most of the screen it opens on, in the middle of it.
#pragma once

#include "core/results/ChainEvent.h"
#include "core/results/RunRecord.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTextBrowser;
class QTimer;
class ResultsRecorder;
class ResultsTableModel;
class SignInChecker;
class StationSettings;

class ResultsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxReportRuns = 500;
    // The profile key of the window's size and place (QWidget::saveGeometry).
    static inline const QString kGeometryKey = QStringLiteral("ResultsWindow/Geometry");

    ResultsWindow(const QString& storeUrl, StationSettings& settings, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    ResultsTableModel& model() const { return *m_model; }
    // A run the recorder has just put in the store.
    void addRecorded(const RunRecord& run);
    // Writes the filtered runs to `path`; false with the reason on failure.
    // `written` gets the number of runs in the file.
    bool exportTo(const QString& path, const QString& encoding, QString* error,
                  qint64* written = nullptr);

    // Why the person signed in may not change the LIMS folder (the button's
    // tooltip while it is disabled); empty when they may.
    void setDropFolderRefusal(const QString& reason);

    // Who signs here: the user name signed in (empty: nobody) and why they
    // may not sign (empty when they may; the commands' tooltip otherwise).
    void setSigner(const QString& userName, const QString& refusal);
    // The recorder the signatures go to; without one nothing is signed here.
    void setRecorder(ResultsRecorder* recorder);
    // The runs chosen in the table, by run id.
    QStringList chosenRunIds() const;

signals:
    void dropFolderChanged(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets every text the window shows in the language installed.
    void retranslateUi();
    // Why nobody may sign here; empty when the person signed in may.
    QString signRefusal() const { return m_needSignIn ? tr("请先登录") : m_signRefusal; }
    void placeOnScreen();
    void fitColumns();
    void applyFilter();
    void showDetails();
    void onExport();
    void onDropFolder();
    void onPdf();
    void onPrint();
    std::vector<RunRecord> reportRuns() const;
    void showCount();
    void updateSignCommands();
    void onSign(Meaning meaning);
    void showPending(int count);
    void onEventDelivered(const ChainEvent& event);
    // The signatures of the run, oldest first, when the store has accounts.
    std::vector<ChainEvent> signaturesOf(const QString& runId);
    std::vector<ChainEvent> signaturesOfRuns(const std::vector<RunRecord>& runs);
    // The review's filter, commands and pending line, for a store with accounts.
    void addReview(const QString& storeUrl, QHBoxLayout* filters, QHBoxLayout* bottom);

    StationSettings& m_settings;
    ResultsTableModel* m_model = nullptr;
    QCheckBox* m_useDates = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_tube = nullptr;
    QLineEdit* m_sample = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_method = nullptr;
    QCheckBox* m_failedOnly = nullptr;
    QTableView* m_table = nullptr;
    QTextBrowser* m_details = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_toLabel = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_chartButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_limsButton = nullptr;
    QString m_openError; // why the store could not be opened
    QTimer* m_typing = nullptr;
    QComboBox* m_reviewFilter = nullptr;
    QLabel* m_reviewLabel = nullptr;
    QMenu* m_signMenu = nullptr;
    std::array<QPushButton*, 3> m_signButtons{}; // 审核, 批准, 拒绝
    QLabel* m_pending = nullptr;
    int m_pendingCount = 0;
    SignInChecker* m_checker = nullptr; // while the store has accounts
    QPointer<ResultsRecorder> m_recorder;
    QList<QMetaObject::Connection> m_recorderConnections;
    QString m_signer;
    bool m_needSignIn = true; // nobody signed in (and no other refusal given)
    QString m_signRefusal;
};

// The details of one run as HTML, as the window shows them, with its
// signatures where there are any.
QString runDetailsHtml(const RunRecord& run, const std::vector<RunRecord>& corrections,
                       const std::vector<ChainEvent>& signatures = {});
