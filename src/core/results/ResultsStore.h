// The results store: every run that ended, one row each, in an SQLite file
// (the default, beside the reports) or in the lab's PostgreSQL.
//
// Rows are only ever added. Each row carries the SHA-256 of its own content
// chained with the previous row's hash, so a row changed or removed behind the
// program's back breaks the chain where it happened (verify()). A correction
// is a new row naming the run it corrects. The schema is versioned and
// migrated when the store is opened; it is the same on both databases.
//
// Events (ChainEvent: signatures, changes of settings and accounts) are rows
// of the same chain from schema version 6; the chain's order runs across
// both tables by their `seq`.
//
// From schema version 7 the store also holds what each station is doing now
// (LiveState.h): one row per station and unit, overwritten in place, no part
// of the chain.
//
// The store also keeps the accounts of the people who work with it (from
// schema version 5): rows that are never removed, whose name, full name and
// roles never change; the database refuses the rest.
//
// On PostgreSQL a lab's programs connect as roles that may only add to the
// history (StoreRoles.h): a store whose schema is current is only read when
// it is opened, and the table locks those roles may not take are taken
// through the owner's functions.
//
// A ResultsStore is one database connection and belongs to the thread that
// made it.
#pragma once

#include "core/accounts/Account.h"
#include "core/results/ChainEvent.h"
#include "core/results/LiveState.h"
#include "core/results/RunRecord.h"
#include "core/results/SignedRecordCheck.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
class QSqlRecord;

// Where the store lives, from a URL:
//   postgresql://user@host:5432/database?sslmode=require   (or postgres://)
//   sqlite:PATH, file:PATH, or a bare PATH                  (an SQLite file)
// A password never comes from the URL (it would sit in a profile or a shell
// history in the clear); libpq takes it from PGPASSWORD or ~/.pgpass.
struct StoreLocation {
    bool postgres = false;
    QString path; // SQLite
    QString host; // PostgreSQL
    int port = 5432;
    QString user;
    QString database;
    QString options; // libpq options from the query ("sslmode=require;connect_timeout=5")

    static std::optional<StoreLocation> parse(const QString& url, QString* error);
    // For messages: the URL as given, which holds no secret.
    QString text;
};

// The file name of the default store, in the working folder beside the reports.
inline const QString kDefaultStoreFile = QStringLiteral("zelv-results.sqlite");

// The store a program uses: ZELV_RESULTS_DB, else the profile's
// Results/Database, else the default file in the working folder.
QString storeUrlFromEnvironment(const QString& profileValue);

// Loads the SQL drivers a store at `storeUrl` needs (SQLite's always, for the
// outbox too), on the caller's thread. Call it before starting a thread that
// opens the store: a library loaded on one thread while another is being
// started crashes Wine's loader, which the Windows build runs on. A driver
// loaded stays loaded for the program's life.
void loadStoreDrivers(const QString& storeUrl);

// A point of the chain: the newest row's hash and how many rows lead to it.
struct ChainPoint {
    QString hash;
    qint64 rows = 0;
    bool operator==(const ChainPoint&) const = default;
};

struct RunFilter {
    std::optional<QDate> from; // local dates, both included
    std::optional<QDate> to;
    QString tube; // as printed ("008"); a bare number matches too
    QString sample;
    int unit = 0;   // 0: every unit
    QString mode;   // "sample", "blank" or empty
    int method = 0; // 0: every method
    bool failedChecksOnly = false;
    QString reviewState;      // one of reviewStateNames(), or empty for all
    QString corrects;         // only the corrections of this run id
    QString orderBy;          // a field name; empty: the order of recording
    bool newestFirst = false; // descending
    int limit = -1;
    int offset = 0;
};

// Which events to list: all by default.
struct EventFilter {
    std::optional<QDate> from; // local dates, both included
    std::optional<QDate> to;
    QString userName;
    QString runId;
    QStringList actions; // ChainEvent's actions; empty: every one
    bool newestFirst = false;
    int limit = -1;
};

class ResultsStore {
public:
    static constexpr int kSchemaVersion = 6;

    ResultsStore();
    ~ResultsStore();
    ResultsStore(const ResultsStore&) = delete;
    ResultsStore& operator=(const ResultsStore&) = delete;

    // Connects and brings the schema up to date. On failure the text says
    // why, in the database's words.
    bool open(const StoreLocation& location, QString* error);
    void close();
    bool isOpen() const;
    const StoreLocation& location() const { return m_location; }

    // Refused: an event the store does not take (a signature by someone who
    // measured or corrected the run, or on a run it does not hold).
    enum class Append { Added, AlreadyThere, Failed, Refused };
    // Adds the run as the chain's newest row, unless a row with its run id is
    // there already; sets the record's previousHash and hash.
    Append append(RunRecord& record, QString* error);

    // Many appends as one transaction: the chain's lock is taken once and its
    // newest hash kept in memory, so a file of old reports is not a disk sync
    // per run. From beginBatch() to commitBatch() append() adds to the batch;
    // every other writer waits meanwhile, so keep a batch short (a thousand
    // rows). The batch's rows are kept together or not at all: a failure in
    // append() or hasRecordedRun() rolls the whole batch back and ends it.
    bool beginBatch(QString* error);
    bool commitBatch(QString* error);
    void rollbackBatch();
    bool inBatch() const { return m_batch; }

    // Whether a station recorded this run itself (a row not imported) with
    // the same report file, report minute, unit and flow times, the times as
    // a report prints them (to hundredths): the run behind an imported block.
    // None when the store cannot say.
    std::optional<bool> hasRecordedRun(const RunRecord& run, QString* error);

    // The rows that pass the filter, in the order of recording (or newest
    // first); `each` returns false to stop early.
    bool select(const RunFilter& filter, const std::function<bool(const RunRecord&)>& each,
                QString* error);
    // The same with each run's review state.
    bool selectWithReview(const RunFilter& filter,
                          const std::function<bool(const RunRecord&, const ReviewState&)>& each,
                          QString* error);
    std::optional<RunRecord> find(const QString& runId, QString* error);
    qint64 count(const RunFilter& filter, QString* error);

    struct Verdict {
        bool whole = true;
        qint64 rows = 0;
        qint64 brokenRow = 0;  // its position in the chain, from 1
        QString brokenRunId;   // the broken row's run id, when it is a run
        QString brokenEventId; // or its event id, when it is an event
        QString problem;       // what is wrong with it
        QString head;          // the newest row's hash
        // The hashes looked for that the whole part of the chain holds, with
        // their positions from 1.
        QHash<QString, qint64> found;

        // The signatures and account changes (SignedRecordCheck), as far as
        // the chain is whole, and the accounts table against them when it is.
        std::vector<RecordFinding> findings;
        qint64 olderUnsigned = 0; // before the store moved to signed records
        qint64 signedChecked = 0;
        bool signedRecords = false;
        QString trustRoot; // the first account's public key, Base64
        StationRunCounts runs; // the runs' station signatures
        bool signaturesHold() const { return findings.empty(); }
    };
    // Walks the chain from its first row and checks every hash, every
    // signature and account change, and the accounts table; `lookFor` names
    // hashes whose positions the verdict reports.
    Verdict verify(QString* error, const QStringList& lookFor = {});

    // The newest row's hash (the genesis hash when there are none) and the
    // number of rows, as of one moment.
    std::optional<ChainPoint> head(QString* error);
    // The place in the chain of its newest row (0 when it has none): cheap
    // to ask often, as a reader that follows the chain does.
    std::optional<qint64> newestSeq(QString* error);
    // The position from 1 of the row with this hash, 0 for the genesis hash,
    // -1 when no row has it, -2 when the store cannot say (error set).
    qint64 positionOf(const QString& hash, QString* error);

    // Adds the events in one transaction, in order, each once by event id.
    // A signature is refused (nothing of the lot added, `error` says why)
    // when its signer measured or corrected the run, or the run is not here.
    Append appendEvents(std::vector<ChainEvent>& events, QString* error);
    Append appendEvent(ChainEvent& event, QString* error);
    // The events that pass the filter, in the order of recording.
    bool selectEvents(const EventFilter& filter, const std::function<bool(const ChainEvent&)>& each,
                      QString* error);
    // Each station key the runs carry, with its station and how many runs
    // it signed, by host, port and first use.
    struct StationKeyUse {
        QString host;
        QString port;
        QString publicKey; // Base64
        qint64 runs = 0;
        QString firstAt; // recorded_at of its first and newest run
        QString lastAt;
    };
    bool stationKeysInRuns(std::vector<StationKeyUse>& keys, QString* error);
    // The review state of each run named that has a signature or a
    // correction; the runs not in `states` are unreviewed and uncorrected.
    bool reviewStates(const QStringList& runIds, QHash<QString, ReviewState>& states,
                      QString* error);
    enum class Lookup { Found, Missing, Failed };
    // Everyone who recorded the run, a run it corrects (in turn), or a
    // correction of it: who may not sign it.
    Lookup peopleOfRun(const QString& runId, QStringList& people, QString* error);

    // The accounts. None at all means the store is used without signing in.
    // -1 when the store cannot say (error set).
    qint64 accountCount(QString* error);
    Lookup findAccount(const QString& userName, Account* account, QString* error);
    // Every account, by user name.
    bool listAccounts(std::vector<Account>& accounts, QString* error);
    enum class AddAccount { Added, NameTaken, NotFirst, Failed };
    // Adds the account; with `onlyAsFirst`, only when the store has none yet
    // (decided under the same lock as the adding, whoever else adds at once).
    // The changes below take the event that records them (or none), added to
    // the chain in the same transaction.
    AddAccount addAccount(const Account& account, bool onlyAsFirst, ChainEvent* event,
                          QString* error);
    // These change one account and say false when there is none of the name.
    bool setAccountDisabled(const QString& userName, bool disabled, ChainEvent* event,
                            QString* error);
    // A new password (with the key pair sealed under it) also ends a lock
    // and forgets the wrong passwords before it.
    bool setAccountPassword(const QString& userName, const QByteArray& hash,
                            const QString& publicKey, const QByteArray& secretBox,
                            ChainEvent* event, QString* error);
    // The key pair of an account made before signatures, which has none yet
    // (false also when it has one meanwhile).
    bool setAccountKey(const QString& userName, const QString& publicKey,
                       const QByteArray& secretBox, ChainEvent* event, QString* error);
    // The trust root: the public key (Base64) the first account was given in
    // the chain, empty while there is none; none when the store cannot say.
    std::optional<QString> trustRoot(QString* error);
    // One more wrong password; the `maxFailures`-th in a row locks the account
    // until `lockUntil` and starts the count again.
    bool countFailedSignIn(const QString& userName, int maxFailures, const QDateTime& lockUntil,
                           ChainEvent* event, QString* error);
    bool clearFailedSignIns(const QString& userName, QString* error);

    // The stations' live state. publishState() writes the station's unit
    // rows (each with the station's heartbeat) in one transaction and, on
    // PostgreSQL, notifies kLiveStateChannel with "host<TAB>port" in it.
    bool publishState(const StationLiveState& state, QString* error);
    // Every station, or the one named, by host, port and unit; a station's
    // heartbeat is the newest of its rows'.
    bool readStates(std::vector<StationLiveState>& stations, QString* error,
                    const QString& host = {}, const QString& port = {});
    // The newest heartbeat of any station (empty when none has published),
    // for readers that poll; none when the store cannot say.
    std::optional<QString> latestHeartbeat(QString* error);
    // PostgreSQL only: `notified` gets each notification's payload on this
    // channel, on this store's thread (its event loop must run). False, with
    // the reason, on SQLite or when the server refuses.
    bool subscribe(const QString& channel, std::function<void(const QString& payload)> notified,
                   QString* error);

    // Which store this is, the same for every program that opens it: what a
    // witness of it is filed under.
    QString key() const;

    // PostgreSQL: each statement may run this long before the server ends
    // it (0: no limit). Set before open().
    void setStatementTimeout(int milliseconds) { m_statementTimeoutMs = milliseconds; }
    // PostgreSQL: the connection acts as this role (SET ROLE) from its start,
    // so the tables a migration makes are that role's. Set before open().
    void setRole(const QString& role) { m_role = role; }
    // The connection's socket while a PostgreSQL store is open, else -1. Any
    // thread may shut it down (abortConnection()) to free one that waits on a
    // server that no longer answers.
    qintptr socketDescriptor() const;

private:
    bool migrate(QString* error);
    // Whether the schema is this program's already, found by reading alone;
    // none when the store cannot say or is newer than this program (error set).
    std::optional<bool> schemaIsCurrent(QString* error);
    // Which of the table locks this connection's role may take itself; the
    // others it takes through the owner's functions (StoreRoles.h).
    bool learnLockRights(QString* error);
    // Takes the accounts' lock within a transaction (PostgreSQL).
    bool lockAccounts(QString* error);
    bool addReportMatchIndex(int version, QString* error);
    bool addAccountsTable(int version, QString* error);
    bool addEventsTable(int version, QString* error);
    bool addStationUnitsTable(QString* error);
    bool addSigningColumns(QString* error);
    // An UPDATE of one account by name (and `condition`), with its bound values first.
    bool updateAccount(const QString& sql, const QVariantList& values, ChainEvent* event,
                       QString* error, const QString& condition = {});
    bool exec(const QString& sql, QString* error);
    bool selectRows(const RunFilter& filter, bool withReview,
                    const std::function<bool(const QSqlRecord&)>& each, QString* error);
    // Begins a transaction holding the chain's lock and reads its newest hash.
    bool lockChain(QString* error);
    // Adds the row within the lock; the caller ends the transaction.
    Append addRow(RunRecord& record, QString* error);
    Append addEvent(ChainEvent& event, QString* error);
    // Whether the events hold one of this action.
    std::optional<bool> hasEvent(const QString& action, QString* error);
    // The statement `sql`, prepared once for this connection: an import runs
    // the same few for every block, and parsing them again would cost more
    // than running them.
    QSqlQuery* prepared(const QString& sql, QString* error);

    StoreLocation m_location;
    QString m_connection;
    int m_statementTimeoutMs = 0;
    QString m_role;
    bool m_locksRuns = true;     // may LOCK TABLE runs itself
    bool m_locksAccounts = true; // may LOCK TABLE accounts itself
    bool m_batch = false;
    bool m_signedRunsBegun = false; // the kSignedRuns row is known to be there
    QString m_head;       // the chain's newest hash while it is locked
    qint64 m_nextSeq = 1; // and the place of the row after it
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
};
