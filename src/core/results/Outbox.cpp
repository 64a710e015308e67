/*
 * Keeps in a SQLite file what is still to be delivered: runs, chain events and LIMS files, and
 * beside them the last chain point seen of each store. A run comes in through put() or
 * putBeforeBlock(), is offered by oldest() once it has no block pending, and moves to the LIMS
 * queue or just leaves in delivered(). The methods that use the file go through open() first,
 * which connects on first use. A failure is told by the error text together with false, -1 or an
 * empty optional.
 */
#include "core/results/Outbox.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

Q_LOGGING_CATEGORY(lcOutbox, "zelv.outbox")

namespace {
const QString kOutboxTable = QStringLiteral("outbox");
const QString kLimsTable = QStringLiteral("lims_queue");

// Never empty, because a caller may tell a failure by the text alone, as LimsDrop::drain() does
// after limsReview().
QString errorText(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Runs `steps` (given one query on `db`, false when a statement of it failed)
// in one transaction: all of it or, with the error, nothing.
template <typename Steps> bool inTransaction(QSqlDatabase db, QString* error, Steps steps) {
    if (!db.transaction()) {
        *error = errorText(db.lastError());
        return false;
    }
    // All steps use this one query, so after a false its last error is that of the statement that
    // failed.
    QSqlQuery query(db);
    if (!steps(query)) {
        *error = errorText(query.lastError());
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = errorText(db.lastError());
        // The error is read before the rollback, which may replace it. A commit that fails because
        // the file is busy leaves the transaction open, and the next one could not begin without
        // this.
        db.rollback();
        return false;
    }
    return true;
}

// One delivery: the run's LIMS file queued (`insert`: "INSERT OR IGNORE" for
// a run's first, "INSERT OR REPLACE" to write it again with its approval),
// then the delivered row taken off its outbox table.
bool queueAndRemove(QSqlQuery& query, const RunRecord* forLims, const QString& insert,
                    const QString& review, const QString& removal, const QString& id) {
    // Without a run for the LIMS only the removal is done.
    if (forLims) {
        // OR REPLACE deletes the row with the same run_id and adds a new one with a higher seq, so
        // the run goes to the end of the queue. OR IGNORE keeps the row that is there, with its
        // review.
        query.prepare(insert +
                      QStringLiteral(" INTO lims_queue (run_id, run, review) VALUES (?, ?, ?)"));
        query.addBindValue(forLims->runId);
        query.addBindValue(QString::fromUtf8(forLims->toJson()));
        query.addBindValue(review);
        if (!query.exec())
            return false;
    }
    // Removing a row that is already gone succeeds too, so a delivery may be noted twice.
    query.prepare(removal);
    query.addBindValue(id);
    return query.exec();
}
} // namespace

// Qt keeps connections in one list by name and ties each to the thread that made it, hence a name
// of its own for each Outbox. Nothing is opened here: the connection belongs to the thread that
// first calls open().
Outbox::Outbox(const QString& path)
    : m_path(path),
      m_connection(QStringLiteral("zelv-outbox-") + QUuid::createUuid().toString(QUuid::Id128)) {}

Outbox::~Outbox() {
    if (!QSqlDatabase::contains(m_connection))
        return;
    // The handle is a temporary that ends with this statement; removeDatabase() needs that no
    // handle to the connection is left. The false keeps Qt from opening the file just to close it.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Outbox::open(QString* error) {
    // For a name not yet added this gives an invalid database, which is not open, so the first
    // call goes on to add it.
    if (QSqlDatabase::database(m_connection, false).isOpen())
        return true;
    // After a failed attempt the connection is still listed, only closed; it is then opened again,
    // not added twice.
    if (!QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // Other connections write to the same file, such as the Outbox that LimsDrop makes for
        // itself. A statement that meets their lock waits up to 10000 ms before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.open()) {
        *error = errorText(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    // A commit is on the disk before it returns: a run put here survives a
    // power cut the moment put() is done.
    const QString steps[] = {
        QStringLiteral("PRAGMA synchronous = FULL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "run_id TEXT NOT NULL UNIQUE, run TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS lims_queue (seq INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, run_id TEXT NOT NULL UNIQUE, run TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS witness (store TEXT PRIMARY KEY, hash TEXT NOT "
                       "NULL, rows INTEGER NOT NULL, seen_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS event_outbox (seq INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, event_id TEXT NOT NULL UNIQUE, event TEXT NOT NULL)"),
    };
    for (const QString& step : steps) {
        if (!query.exec(step)) {
            *error = errorText(query.lastError());
            // Closed, or the next call would find it open and take a half-prepared file for ready.
            // Each step can be run again without harm.
            db.close();
            return false;
        }
    }
    // Columns an outbox made by an earlier version gains; another program
    // may add one at the same moment.
    // - lims_queue.review: the review a run's LIMS file carries (see
    //   reviewText());
    // - outbox.report_path and outbox.block: a run's report block while it
    //   is being written (NULL once it is, or for a run without one).
    const struct {
        const char* table;
        const char* column;
        // SQLite adds a NOT NULL column only with a default, which the rows already there then
        // show. block has none, so they read NULL: no block pending.
        const char* definition;
    } columns[] = {
        {"lims_queue", "review", "TEXT NOT NULL DEFAULT ''"},
        {"outbox", "report_path", "TEXT NOT NULL DEFAULT ''"},
        {"outbox", "block", "BLOB"},
    };
    for (const auto& c : columns) {
        // LIMIT 0 reads no rows; the statement fails to prepare when the column is not there.
        const QString probe = QStringLiteral("SELECT %1 FROM %2 LIMIT 0")
                                  .arg(QLatin1String(c.column), QLatin1String(c.table));
        // A column that is there passes the first probe. If it is missing and ALTER TABLE fails
        // because another program has just added it, the second probe finds it, so only a column
        // still missing after all three is an error.
        if (!query.exec(probe) &&
            !query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(QLatin1String(c.table), QLatin1String(c.column),
                                 QLatin1String(c.definition))) &&
            !query.exec(probe)) {
            *error = errorText(query.lastError());
            db.close();
            return false;
        }
    }
    return true;
}

// The fields are joined by line feeds in a fixed order that reviewFromText() relies on: "A", "B"
// and "C" become three lines. A review whose fields are all empty still gives two line feeds, so
// it is not taken for none.
QString Outbox::reviewText(const std::optional<ReviewState>& review) {
    // Empty, not null: the column holds no NULL.
    return review ? QStringList{review->state, review->approvedBy, review->approvedAt}.join(
                        QLatin1Char('\n'))
                  : QStringLiteral("");
}

std::optional<ReviewState> Outbox::reviewFromText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('\n'));
    ReviewState review;
    // value() gives an empty string past the end, so a text with fewer than three parts leaves the
    // later fields empty.
    review.state = parts.value(0);
    review.approvedBy = parts.value(1);
    review.approvedAt = parts.value(2);
    return review;
}

// Stores all the events or none. An event whose id is already waiting is passed over without an
// error, so the same list can be put again after a failure.
bool Outbox::putEvents(const std::vector<ChainEvent>& events, QString* error) {
    if (!open(error))
        return false;
    return inTransaction(QSqlDatabase::database(m_connection, false), error,
                         [&events](QSqlQuery& query) {
                             for (const ChainEvent& event : events) {
                                 query.prepare(QStringLiteral("INSERT OR IGNORE INTO event_outbox "
                                                              "(event_id, event) VALUES (?, ?)"));
                                 query.addBindValue(event.eventId);
                                 query.addBindValue(QString::fromUtf8(event.toJson()));
                                 if (!query.exec())
                                     return false;
                             }
                             return true;
                         });
}

// Empty with the error untouched means that no readable event waits; a caller tells this from a
// failure only if its error text was empty before.
std::optional<ChainEvent> Outbox::oldestEvent(QString* error) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // No LIMIT 1, since the oldest rows may be unreadable and the search then goes on to the next.
    if (!query.exec(QStringLiteral("SELECT seq, event FROM event_outbox ORDER BY seq"))) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    while (query.next()) {
        const qint64 seq = query.value(0).toLongLong();
        if (m_unreadableEvents.count(seq))
            continue;
        if (std::optional<ChainEvent> event =
                ChainEvent::fromJson(query.value(1).toString().toUtf8()))
            return event;
        // Noted by seq, so that later calls neither parse nor log the row again. AUTOINCREMENT
        // does not give a number out twice, so the note cannot hide a later event.
        m_unreadableEvents.insert(seq);
        qCWarning(lcOutbox, "Row %lld of event_outbox does not read as an event; it stays in %s",
                  seq, qPrintable(m_path));
    }
    return std::nullopt;
}

// The event goes and the run's file is queued in one transaction: if either fails, the event stays
// and can be delivered again with its file.
bool Outbox::eventDelivered(const QString& eventId, const RunRecord* forLims,
                            const ReviewState& review, QString* error) {
    if (!open(error))
        return false;
    // The run's file is written again, now with its approval, even where it
    // was written before.
    return inTransaction(QSqlDatabase::database(m_connection, false), error, [&](QSqlQuery& query) {
        return queueAndRemove(
            query, forLims, QStringLiteral("INSERT OR REPLACE"), reviewText(review),
            QStringLiteral("DELETE FROM event_outbox WHERE event_id = ?"), eventId);
    });
}

int Outbox::waitingEvents(QString* error) {
    return countOf(QStringLiteral("event_outbox"), error);
}

// Empty for a run that is not queued, for one queued without a review and for a failed read; only
// the last sets the error.
std::optional<ReviewState> Outbox::limsReview(const QString& runId, QString* error) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT review FROM lims_queue WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    return query.next() ? reviewFromText(query.value(0).toString()) : std::nullopt;
}

bool Outbox::put(const RunRecord& run, QString* error) {
    if (!open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A run_id already in the outbox keeps its row as it is, and the call still succeeds. A new
    // row gets no block, so oldest() may offer it at once.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO outbox (run_id, run) VALUES (?, ?)"));
    query.addBindValue(run.runId);
    query.addBindValue(QString::fromUtf8(run.toJson()));
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Puts the run in together with the bytes still to be written to its report. While block is not
// NULL, oldest() passes the run over; if the program stops before blockSettled(), pendingBlocks()
// finds the path and the bytes again.
bool Outbox::putBeforeBlock(const RunRecord& run, const QString& reportPath,
                            const QByteArray& block, QString* error) {
    if (!open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO outbox (run_id, run, report_path, block) VALUES (?, ?, ?, ?)"));
    query.addBindValue(run.runId);
    query.addBindValue(QString::fromUtf8(run.toJson()));
    query.addBindValue(reportPath);
    query.addBindValue(block);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

bool Outbox::blockSettled(const QString& runId, const RunRecord* unwritten, QString* error) {
    if (!open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Given `unwritten`, that record replaces the stored one and the report path goes, in the same
    // statement that frees the run for oldest(), so it is not offered half changed. Otherwise the
    // record and path stay. A run_id that is not there changes nothing and is no error.
    if (unwritten) {
        query.prepare(QStringLiteral(
            "UPDATE outbox SET block = NULL, report_path = '', run = ? WHERE run_id = ?"));
        query.addBindValue(QString::fromUtf8(unwritten->toJson()));
    } else {
        query.prepare(QStringLiteral("UPDATE outbox SET block = NULL WHERE run_id = ?"));
    }
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// An empty list means that no block is pending; an empty optional means that the table could not
// be read.
std::optional<std::vector<Outbox::PendingBlock>> Outbox::pendingBlocks(QString* error) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT run_id, report_path, block, run FROM outbox WHERE block "
                                   "IS NOT NULL ORDER BY seq"))) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    std::vector<PendingBlock> pending;
    // A row whose run does not parse is listed too, not skipped as in oldestOf(), so its block is
    // not lost from sight.
    while (query.next())
        pending.push_back({query.value(0).toString(), query.value(1).toString(),
                           query.value(2).toByteArray(),
                           RunRecord::fromJson(query.value(3).toString().toUtf8())});
    return pending;
}

std::optional<bool> Outbox::blockPending(const QString& runId, QString* error) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT block IS NOT NULL FROM outbox WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    // A run that is no longer in the outbox has no row and counts as not pending.
    return query.next() && query.value(0).toBool();
}

// The common search behind oldest() and oldestForLims(). A table name cannot be bound as a value,
// so `table` and `condition` go into the SQL as text and must be fixed strings, as both callers
// pass.
std::optional<RunRecord> Outbox::oldestOf(const QString& table, const QString& condition,
                                          std::set<qint64>& unreadable, QString* error,
                                          const std::set<QString>& held) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT seq, run FROM %1 WHERE %2 ORDER BY seq")
                        .arg(table, condition))) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    while (query.next()) {
        const qint64 seq = query.value(0).toLongLong();
        if (unreadable.count(seq))
            continue;
        if (std::optional<RunRecord> run = RunRecord::fromJson(query.value(1).toString().toUtf8())) {
            // A held run is passed over but not noted as unreadable, so it is offered again once
            // it is out of `held`.
            if (held.count(run->runId))
                continue;
            return run;
        }
        unreadable.insert(seq);
        qCWarning(lcOutbox, "Row %lld of %s does not read as a run; it stays in %s", seq,
                  qPrintable(table), qPrintable(m_path));
    }
    return std::nullopt;
}

std::optional<RunRecord> Outbox::oldest(QString* error) {
    // A run whose block is being written waits for it.
    return oldestOf(kOutboxTable, QStringLiteral("block IS NULL"), m_unreadable, error, m_held);
}

std::optional<RunRecord> Outbox::oldestForLims(QString* error) {
    // The condition "1" holds for every row. The set of unreadable rows is separate from that of
    // the outbox, because each table counts its own seq and the same number means another run
    // there.
    return oldestOf(kLimsTable, QStringLiteral("1"), m_unreadableLims, error);
}

// The run leaves the outbox and enters the LIMS queue in one transaction, so a kill leaves it in
// the one or the other. What is queued is `stored` as passed in, not the text that the outbox row
// held.
bool Outbox::delivered(const RunRecord& stored, bool forLims, QString* error,
                       const std::optional<ReviewState>& review) {
    if (!open(error))
        return false;
    return inTransaction(QSqlDatabase::database(m_connection, false), error, [&](QSqlQuery& query) {
        return queueAndRemove(query, forLims ? &stored : nullptr,
                              QStringLiteral("INSERT OR IGNORE"), reviewText(review),
                              QStringLiteral("DELETE FROM outbox WHERE run_id = ?"), stored.runId);
    });
}

bool Outbox::dropped(const QString& runId, QString* error) {
    if (!open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM lims_queue WHERE run_id = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Counts every row, so runs with a pending block and rows that do not parse are in the number
// although they are not offered.
int Outbox::countOf(const QString& table, QString* error) {
    if (!open(error))
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next()) {
        *error = errorText(query.lastError());
        return -1;
    }
    return query.value(0).toInt();
}

int Outbox::waiting(QString* error) {
    return countOf(kOutboxTable, error);
}

int Outbox::waitingForLims(QString* error) {
    return countOf(kLimsTable, error);
}

std::optional<ChainPoint> Outbox::witnessed(const QString& storeKey, QString* error) {
    if (!open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT hash, rows FROM witness WHERE store = ?"));
    query.addBindValue(storeKey);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    // A store not witnessed before is no failure: the error stays untouched.
    if (!query.next())
        return std::nullopt;
    return ChainPoint{query.value(0).toString(), query.value(1).toLongLong()};
}

bool Outbox::witness(const QString& storeKey, const ChainPoint& point, QString* error) {
    if (!open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // One row per store, which moves only forward or stays level: with 120 rows noted, a point of
    // 118 changes nothing and the call still returns true, while one of 120 or more replaces hash,
    // count and time together.
    query.prepare(QStringLiteral(
        "INSERT INTO witness (store, hash, rows, seen_at) VALUES (?, ?, ?, ?) ON CONFLICT (store) "
        "DO UPDATE SET hash = excluded.hash, rows = excluded.rows, seen_at = excluded.seen_at "
        "WHERE excluded.rows >= witness.rows"));
    query.addBindValue(storeKey);
    query.addBindValue(point.hash);
    query.addBindValue(point.rows);
    query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}
