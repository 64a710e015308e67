// The stored runs as a table, newest first by default, fetched from the
// results store a page at a time as the view scrolls: a store of a million
// runs opens with its first page only.
//
// Where the store has accounts the table has one column more, each run's
// review state (审核状态), read with the page's rows.
#pragma once

#include "core/results/ResultsStore.h"
#include "reports/ReportTexts.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    enum Column {
        Time,
        Unit,
        Method,
        Mode,
        Tube,
        Sample,
        Average,
        Relative,
        Result,
        Checks,
        End,
        ColumnCount,
        // Shown only with setReviewShown(): the columns without it stay as
        // they were for a store without accounts.
        Review = ColumnCount
    };

    explicit ResultsTableModel(QObject* parent = nullptr);
    ~ResultsTableModel() override;

    // Opens the store at `url`; false with the reason when it cannot. A
    // store with accounts gets the review column.
    bool open(const QString& url, QString* error);
    bool isOpen() const;

    // Whether the review column is shown: the store had accounts when it
    // was opened.
    bool reviewShown() const { return m_reviewShown; }
    // Reads the review states of the rows shown again (a signature arrived).
    void refreshReview();

    void setFilter(const RunFilter& filter);
    const RunFilter& filter() const { return m_filter; }
    // The number of runs that pass the filter, as last counted.
    qint64 total() const { return m_total; }

    const RunRecord* runAt(int row) const;
    // The run's review state as last read; unreviewed for a row not shown.
    ReviewState reviewAt(int row) const;
    // A newly recorded run: shown at the top when it passes the filter and
    // the table is in its newest-first order.
    void addRecorded(const RunRecord& run);
    // The runs correcting `runId`.
    std::vector<RunRecord> corrections(const QString& runId);
    ResultsStore& store() { return *m_store; }
    // The language changed: the headers and cells are shown again.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void failed(const QString& reason);

private:
    void reload();
    bool passes(const RunRecord& run) const;

    std::unique_ptr<ResultsStore> m_store;
    RunFilter m_filter;
    std::vector<RunRecord> m_rows;
    std::vector<ReviewState> m_reviews; // beside m_rows while the review is shown
    bool m_reviewShown = false;
    qint64 m_total = 0;
    bool m_exhausted = true;
};

// The texts the table and the details show (the time, the method's, a
// check's and an end's names) come from reports/ReportTexts.h.

// A review state as the window shows it: 未审核, 已审核, 已批准, 已拒绝, with
// （已被更正） after it for a run a later run corrects.
QString reviewStateText(const ReviewState& review);
// The name of a review state alone (one of reviewStateNames()).
QString reviewStateName(const QString& state);
