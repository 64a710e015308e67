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
// The window keeps its size and place in the profile (kGeometryKey) when it
// is closed, and the station closes it when it ends. The first time, it
// takes most of the screen it opens on, in the middle of it.
#pragma once

#include "core/results/RunRecord.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextBrowser;
class QTimer;
class ResultsTableModel;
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

signals:
    void dropFolderChanged(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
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
    QPushButton* m_limsButton = nullptr;
    QString m_limsToolTip;
    QTimer* m_typing = nullptr;
};

// The details of one run as HTML, as the window shows them.
QString runDetailsHtml(const RunRecord& run, const std::vector<RunRecord>& corrections);
