/*
 * Serves stored runs to a table view from a growing block of rows held in memory. Opening,
 * filtering and sorting lead to reload(), which empties the rows, counts the matches and fetches
 * the first page; fetchMore() then appends pages until a short one ends the list. The filter also
 * carries the sort order, so paging, counting and the test for newly recorded runs work from the
 * same state. While the review column is shown, the review states run parallel to the rows and
 * must change together with them. Read errors in paging, counting and refreshing go out through
 * failed().
 */
#include "ui/ResultsTableModel.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>

namespace {
// The field each column sorts by.
const char* const kSortFields[] = {"recorded_at", "unit",   "method",    "mode",
                                   "tube",        "sample", "average",   "relative_viscosity",
                                   "result",      "checks", "end_reason"};

QString numberText(const std::optional<float>& value, int decimals) {
    return value ? QString::number(double(*value), 'f', decimals) : QString();
}

// A figure of the report file, as the file prints it; empty for none.
QString figureCell(ReportFigure figure, const std::optional<float>& value) {
    return value ? figureText(figure, value) : QString();
}
} // namespace

// Any state other than the three signed ones, an empty one included, reads as not reviewed.
QString reviewStateName(const QString& state) {
    if (state == meaningName(Meaning::Reviewed))
        return ResultsTableModel::tr("已审核");
    if (state == meaningName(Meaning::Approved))
        return ResultsTableModel::tr("已批准");
    if (state == meaningName(Meaning::Rejected))
        return ResultsTableModel::tr("已拒绝");
    return ResultsTableModel::tr("未审核");
}

QString reviewStateText(const ReviewState& review) {
    return review.corrected
               ? ResultsTableModel::tr("%1（已被更正）").arg(reviewStateName(review.state))
               : reviewStateName(review.state);
}

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {
    m_filter.newestFirst = true;
}

ResultsTableModel::~ResultsTableModel() = default;

bool ResultsTableModel::open(const QString& url, QString* error) {
    const std::optional<StoreLocation> location = StoreLocation::parse(url, error);
    if (!location)
        return false;
    // Opened in a local first, so a failed open leaves the model's present store and rows as they
    // were.
    auto store = std::make_unique<ResultsStore>();
    if (!store->open(*location, error))
        return false;
    // Asked before the first page is read, so that page carries the states.
    QString ignored;
    // The reason is dropped on purpose: without a positive count the table simply goes without the
    // review column.
    m_reviewShown = store->accountCount(&ignored) > 0;
    m_store = std::move(store);
    reload();
    return true;
}

bool ResultsTableModel::isOpen() const {
    return m_store && m_store->isOpen();
}

// Rewrites the states in place and announces just that column, without a reset, so the view keeps
// its selection and scroll position.
void ResultsTableModel::refreshReview() {
    if (!m_reviewShown || !isOpen() || m_rows.empty())
        return;
    QStringList ids;
    ids.reserve(qsizetype(m_rows.size()));
    for (const RunRecord& run : m_rows)
        ids << run.runId;
    QHash<QString, ReviewState> states;
    QString error;
    if (!m_store->reviewStates(ids, states, &error)) {
        emit failed(error);
        return;
    }
    // A run missing from the answer gets a default ReviewState, which clears whatever was shown
    // for it before.
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        m_reviews[row] = states.value(m_rows[row].runId);
    emit dataChanged(index(0, Review), index(int(m_rows.size()) - 1, Review));
}

ReviewState ResultsTableModel::reviewAt(int row) const {
    return row >= 0 && std::size_t(row) < m_reviews.size() ? m_reviews[std::size_t(row)]
                                                           : ReviewState();
}

// The sort order belongs to the view's header, not to the filter widgets, so the order in the
// given filter is ignored and the present one carried over.
void ResultsTableModel::setFilter(const RunFilter& filter) {
    const QString orderBy = m_filter.orderBy;
    const bool newestFirst = m_filter.newestFirst;
    m_filter = filter;
    m_filter.orderBy = orderBy;
    m_filter.newestFirst = newestFirst;
    reload();
}

// The reset comes first and the rows follow as an insertion. m_total is set before fetchMore(), so
// whoever listens to rowsInserted already reads the new count, while during modelReset it is still
// 0.
void ResultsTableModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_reviews.clear();
    m_total = 0;
    m_exhausted = !isOpen();
    endResetModel();
    if (!isOpen())
        return;
    QString error;
    RunFilter count = m_filter;
    m_total = m_store->count(count, &error);
    // A negative count means the query failed. Marking the table exhausted keeps the view from
    // asking for pages.
    if (m_total < 0) {
        m_total = 0;
        m_exhausted = true;
        emit failed(error);
        return;
    }
    fetchMore({});
}

const RunRecord* ResultsTableModel::runAt(int row) const {
    return row >= 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
}

// Repeats the store's filter in memory for one run. Unit 0, method 0 and empty texts stand for no
// restriction. A tube or sample passes on equal text or on equal number, so tube "07" passes the
// filter "7".
bool ResultsTableModel::passes(const RunRecord& run) const {
    // The filters a new run can be held against without asking the store.
    if (!m_filter.tube.isEmpty() && run.tube != m_filter.tube &&
        run.tube.toInt() != m_filter.tube.toInt())
        return false;
    if (!m_filter.sample.isEmpty() && run.sample != m_filter.sample &&
        run.sample.toLongLong() != m_filter.sample.toLongLong())
        return false;
    if (m_filter.unit > 0 && run.unit != m_filter.unit)
        return false;
    if (!m_filter.mode.isEmpty() && run.mode != m_filter.mode)
        return false;
    if (m_filter.method > 0 && run.method != m_filter.method)
        return false;
    // none_of is true for an empty list, so a run without checks is left out as well.
    if (m_filter.failedChecksOnly &&
        std::none_of(run.checks.begin(), run.checks.end(), [](const RunCheck& c) { return !c.ok; }))
        return false;
    // A run just recorded has no signature yet.
    if (!m_filter.reviewState.isEmpty() && m_filter.reviewState != QLatin1String("unreviewed"))
        return false;
    // The filter's days are local calendar days and both ends are included. A run recorded at
    // 23:30 UTC belongs to the next day in a UTC+8 zone.
    const QDate day = QDateTime::fromString(run.recordedAt, Qt::ISODateWithMs).toLocalTime().date();
    if ((m_filter.from && day < *m_filter.from) || (m_filter.to && day > *m_filter.to))
        return false;
    // A list of one run's corrections takes no new runs here.
    return m_filter.corrects.isEmpty();
}

// The total rises even when no row is inserted, so a caller showing the count must refresh it
// itself.
void ResultsTableModel::addRecorded(const RunRecord& run) {
    if (!isOpen() || !passes(run))
        return;
    ++m_total;
    if (!m_filter.newestFirst || !m_filter.orderBy.isEmpty()) {
        // Another order: the new run is found when the table is read again.
        return;
    }
    beginInsertRows({}, 0, 0);
    // The new row also keeps paging right: with 200 rows held, the next page starts at offset 201,
    // just past the 201 newest runs, instead of repeating the last one.
    m_rows.insert(m_rows.begin(), run);
    if (m_reviewShown)
        m_reviews.insert(m_reviews.begin(), ReviewState());
    endInsertRows();
}

// Asks with a fresh filter, so corrections hidden by the table's own filter are found too. A
// failed read is not reported; the result then holds what was read before it.
std::vector<RunRecord> ResultsTableModel::corrections(const QString& runId) {
    std::vector<RunRecord> found;
    if (!isOpen())
        return found;
    RunFilter filter;
    filter.corrects = runId;
    QString error;
    m_store->select(
        filter,
        [&](const RunRecord& r) {
            found.push_back(r);
            return true;
        },
        &error);
    return found;
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    // Review equals ColumnCount (11), so it is column 11 and makes the count 12.
    return parent.isValid() ? 0 : m_reviewShown ? ColumnCount + 1 : ColumnCount;
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    const RunRecord* run = runAt(index.row());
    if (!run)
        return {};
    const bool failedCheck = std::any_of(run->checks.begin(), run->checks.end(),
                                         [](const RunCheck& c) { return !c.ok; });
    if (role == Qt::ForegroundRole && index.column() == Checks && failedCheck)
        return QBrush(QColor(0xC0, 0x00, 0x00));
    // Relies on Average, Relative and Result standing next to each other in the enum.
    if (role == Qt::TextAlignmentRole && index.column() >= Average && index.column() <= Result)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        return shownTimeText(run->recordedAt);
    case Unit:
        // Port COM3 and unit 2 give "COM3-2".
        return QStringLiteral("%1-%2").arg(run->port).arg(run->unit);
    case Method:
        return methodName(run->method);
    case Mode:
        return run->mode == QLatin1String("blank") ? tr("空白") : tr("样品");
    case Tube:
        return run->tube;
    case Sample:
        return run->sample;
    case Average:
        return figureCell(ReportFigure::FlowTime, run->average);
    case Relative:
        return numberText(run->relativeViscosity, 4);
    case Result:
        return figureCell(resultFigure(run->method), run->result);
    case Checks: {
        // No checks at all leaves the cell empty, which keeps it distinct from a run whose checks
        // were passed.
        if (run->checks.empty())
            return QString();
        QStringList failed;
        for (const RunCheck& c : run->checks)
            if (!c.ok)
                failed << checkName(c.name);
        return failed.isEmpty() ? tr("合格") : failed.join(tr("、"));
    }
    case Review:
        return m_reviewShown ? reviewStateText(reviewAt(index.row())) : QVariant();
    case End: {
        const QString end = endReasonText(run->endReason);
        if (!run->corrects.isEmpty() && run->imported)
            return tr("%1（更正）（导入）").arg(end);
        if (!run->corrects.isEmpty())
            return tr("%1（更正）").arg(end);
        return run->imported ? tr("%1（导入）").arg(end) : end;
    }
    }
    return {};
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Must stay in the order of the Column enum. The texts are translated at every request, so a
    // language change needs no stored titles replaced.
    static const char* const titles[] = {
        QT_TR_NOOP("时间"), QT_TR_NOOP("单元"),   QT_TR_NOOP("方法"),        QT_TR_NOOP("模式"),
        QT_TR_NOOP("管号"), QT_TR_NOOP("样品号"), QT_TR_NOOP("平均时间(s)"), QT_TR_NOOP("相对粘度"),
        QT_TR_NOOP("结果"), QT_TR_NOOP("检验"),   QT_TR_NOOP("结束")};
    if (section == Review && m_reviewShown)
        return tr("审核状态");
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

// Cell texts are built anew in data(), so announcing a change is enough and no run is read again.
void ResultsTableModel::retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool ResultsTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_exhausted;
}

// Collects a page into local vectors before touching the rows, because a view must see the
// insertion as one step with known bounds.
void ResultsTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_exhausted || !isOpen())
        return;
    RunFilter page = m_filter;
    page.limit = kPageSize;
    page.offset = int(m_rows.size());
    std::vector<RunRecord> more;
    std::vector<ReviewState> reviews;
    QString error;
    const bool read = m_reviewShown ? m_store->selectWithReview(
                                          page,
                                          [&](const RunRecord& r, const ReviewState& review) {
                                              more.push_back(r);
                                              reviews.push_back(review);
                                              return true;
                                          },
                                          &error)
                                    : m_store->select(
                                          page,
                                          [&](const RunRecord& r) {
                                              more.push_back(r);
                                              return true;
                                          },
                                          &error);
    if (!read) {
        // Stops the view from retrying on every scroll and raising the same error again; the next
        // reload() lifts this.
        m_exhausted = true;
        emit failed(error);
        return;
    }
    // A page below 200 is the last: 450 runs come as 200, 200 and 50. With exactly 400 a third,
    // empty page is read to learn the end.
    m_exhausted = more.size() < std::size_t(kPageSize);
    if (more.empty())
        return;
    // The last row is inclusive: 200 rows held and 50 more insert rows 200 to 249.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
    std::move(more.begin(), more.end(), std::back_inserter(m_rows));
    // Both lists must have grown before endInsertRows(), since views ask for the new cells, review
    // state included, from then on.
    std::move(reviews.begin(), reviews.end(), std::back_inserter(m_reviews));
    endInsertRows();
}

void ResultsTableModel::sort(int column, Qt::SortOrder order) {
    // The review state is not a field of the run: its column keeps the order.
    if (column < 0 || column >= ColumnCount)
        return;
    // Time is the store's default order and is written as an empty name; addRecorded() tests for
    // exactly that before it puts a run on top. The other columns index kSortFields, which follows
    // the enum.
    m_filter.orderBy = column == Time ? QString() : QString::fromLatin1(kSortFields[column]);
    m_filter.newestFirst = order == Qt::DescendingOrder;
    reload();
}
