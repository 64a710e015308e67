#include "core/results/ResultsRecorder.h"

#include "core/results/ResultsStore.h"
#include "core/results/RunChecks.h"
#include "core/results/RunExport.h"
#include "core/settings/StationSettings.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <set>

Q_LOGGING_CATEGORY(lcRecorder, "zelv.recorder")

namespace {
constexpr int kRetryMs = 5000;

std::optional<float> finite(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

QString reasonText(MeasuringUnit::RunEnd how, bool fault) {
    switch (how) {
    case MeasuringUnit::RunEnd::Result:
        return RunRecord::kEndResult;
    case MeasuringUnit::RunEnd::Stopped:
        return fault ? RunRecord::kEndFault : RunRecord::kEndStopped;
    case MeasuringUnit::RunEnd::Rejected:
        return RunRecord::kEndRejected;
    case MeasuringUnit::RunEnd::LineLost:
        return RunRecord::kEndLineLost;
    }
    return RunRecord::kEndStopped;
}
} // namespace

QString programVersion() {
    return QStringLiteral(ZELV_VERSION);
}

RunRecord recordOfRun(const MeasuringUnit& unit, MeasuringUnit::RunEnd how,
                      const StationSettings& settings, bool reportWritten) {
    const UnitRecord& u = unit.record();
    RunRecord r;
    r.runId = newRunId();
    r.recordedAt = utcNowText();
    r.host = QSysInfo::machineHostName();
    r.port = QStringLiteral("COM%1").arg(portNumberFromSetting(settings.m_portSetting));
    r.unit = unit.slot() + 1;
    r.method = settings.measureMethod;
    const bool sample = u.m_mode != 0;
    r.mode = sample ? QStringLiteral("sample") : QStringLiteral("blank");
    r.tube = QStringLiteral("%1").arg(u.m_tubeNo, 3, 10, QLatin1Char('0'));
    if (sample) {
        r.sample = QStringLiteral("%1").arg(u.m_sampleNo, 8, 10, QLatin1Char('0'));
        r.weight = finite(u.m_sampleWeight);
        r.blankTime = finite(u.m_blankTime);
    }
    const auto& warmups = unit.warmupTimes();
    r.warmups.assign(warmups.begin(),
                     warmups.begin() + std::min<std::ptrdiff_t>(warmups.size(), RunRecord::kMaxTimes));
    r.endReason = reasonText(how, unit.isFault());
    if (how == MeasuringUnit::RunEnd::Result) {
        for (int i = 0; i < std::min(u.m_timeCount, RunRecord::kMaxTimes); ++i)
            r.times.push_back(u.m_time[i]);
        r.average = finite(u.m_avgTime);
        if (sample) {
            r.relativeViscosity = finite(relativeViscosity(u));
            r.result = finite(u.m_result);
            if (settings.measureMethod == kMethodPvc) {
                r.kValue = finite(u.m_kValue);
                r.polymerisation = finite(u.m_polyDegree);
            }
        }
        if (reportWritten)
            r.reportFile = QFileInfo(reportFileName(u)).absoluteFilePath();
        r.reportMinute = reportTimeText(u.m_resultTime);
    } else {
        const auto& timed = unit.timedTimes();
        r.times.assign(timed.begin(),
                       timed.begin() + std::min<std::ptrdiff_t>(timed.size(), RunRecord::kMaxTimes));
    }
    r.programVersion = programVersion();
    r.operatorName = operatorLoginName();
    if (how == MeasuringUnit::RunEnd::Result)
        r.checks = checkRun(r, settings.checkLimits, settings.blankMeasured(unit.tubeText()),
                            QDateTime::currentDateTimeUtc());
    // A store keeps flow times up to the first that is missing, and a time
    // that is not a number (a damaged frame's) it cannot keep at all: the
    // record ends its lists there too, so it reads back as it was written
    // and its hash holds. The checks above saw the whole list.
    for (std::vector<float>* list : {&r.warmups, &r.times})
        list->erase(std::find_if(list->begin(), list->end(), [](float t) { return !std::isfinite(t); }),
                    list->end());
    return r;
}

void announceFailedChecks(MeasuringUnit& unit, const RunRecord& run) {
    for (const RunCheck& check : run.checks)
        if (!check.ok)
            unit.appendAlert(checkFailureLine(check));
}

// The recorder's thread: the outbox, the store and the retries.
class RecorderWorker : public QObject {
    Q_OBJECT
public:
    RecorderWorker(const QString& storeUrl, const QString& outboxPath)
        : m_storeUrl(storeUrl), m_outboxPath(outboxPath),
          m_outboxConnection(QStringLiteral("zelv-outbox-") +
                             QUuid::createUuid().toString(QUuid::Id128)) {}

    void start() {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(kRetryMs);
        connect(m_retry, &QTimer::timeout, this, &RecorderWorker::deliver);
        openOutbox();
        deliver();
    }

    void stop() {
        m_store.reset();
        if (QSqlDatabase::contains(m_outboxConnection)) {
            QSqlDatabase::database(m_outboxConnection, false).close();
            QSqlDatabase::removeDatabase(m_outboxConnection);
        }
    }

    void take(const RunRecord& run) {
        if (!putInOutbox(run))
            m_unboxed.push_back(run);
        deliver();
    }

    // Delivers what waits, oldest first, until the store fails.
    void deliver() {
        if (!ensureStore()) {
            countWaiting();
            m_retry->start();
            return;
        }
        while (!m_unboxed.empty()) {
            if (!deliverOne(m_unboxed.front()))
                return;
            m_unboxed.pop_front();
        }
        for (;;) {
            const std::optional<RunRecord> next = oldestInOutbox();
            if (!next)
                break;
            RunRecord run = *next;
            if (!deliverOne(run))
                return;
            removeFromOutbox(run.runId);
        }
        countWaiting();
    }

signals:
    void waitingChanged(int count);
    void storeUnavailable(const QString& reason);
    void storeAvailable();
    void delivered(const RunRecord& run);
    void outboxFailed(const QString& reason);
    void dropFailed(const QString& reason);

private:
    bool ensureStore() {
        if (m_store && m_store->isOpen())
            return true;
        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(m_storeUrl, &error);
        m_store = std::make_unique<ResultsStore>();
        if (!location || !m_store->open(*location, &error)) {
            m_store.reset();
            outage(error);
            return false;
        }
        if (m_outage) {
            m_outage = false;
            emit storeAvailable();
        }
        return true;
    }

    bool deliverOne(RunRecord run) {
        QString error;
        const ResultsStore::Append result = m_store->append(run, &error);
        if (result == ResultsStore::Append::Failed) {
            m_store.reset(); // reconnect on the next attempt
            outage(error);
            countWaiting();
            m_retry->start();
            return false;
        }
        if (result == ResultsStore::Append::Added) {
            if (run.endReason == RunRecord::kEndResult)
                drop(run);
            emit delivered(run);
        }
        return true;
    }

public:
    void setDropFolder(const QString& folder) { m_dropFolder = folder; }

private:
    void drop(const RunRecord& run) {
        if (m_dropFolder.isEmpty())
            return;
        const RunExporter exporter(ExportFormat::Csv, ExportEncoding::Utf8);
        QSaveFile file(QDir(m_dropFolder).filePath(run.runId + QStringLiteral(".csv")));
        file.setDirectWriteFallback(false);
        const bool written = file.open(QIODevice::WriteOnly) &&
                             file.write(exporter.begin() + exporter.line(run)) >= 0 && file.commit();
        if (!written && !m_dropFailed)
            emit dropFailed(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
        m_dropFailed = !written;
    }

    void outage(const QString& reason) {
        if (!m_outage) {
            m_outage = true;
            emit storeUnavailable(reason);
        }
    }

    bool openOutbox() {
        if (QSqlDatabase::database(m_outboxConnection, false).isOpen())
            return true;
        if (!QSqlDatabase::contains(m_outboxConnection)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_outboxConnection);
            db.setDatabaseName(m_outboxPath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        }
        QSqlDatabase db = QSqlDatabase::database(m_outboxConnection, false);
        if (!db.open()) {
            outboxFailure(db.lastError().text());
            return false;
        }
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT, run_id TEXT NOT NULL UNIQUE, run TEXT NOT NULL)"))) {
            outboxFailure(query.lastError().text());
            db.close();
            return false;
        }
        return true;
    }

    bool putInOutbox(const RunRecord& run) {
        if (!openOutbox())
            return false;
        QSqlQuery query(QSqlDatabase::database(m_outboxConnection, false));
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO outbox (run_id, run) VALUES (?, ?)"));
        query.addBindValue(run.runId);
        query.addBindValue(QString::fromUtf8(run.toJson()));
        if (!query.exec()) {
            outboxFailure(query.lastError().text());
            return false;
        }
        m_outboxFailed = false;
        return true;
    }

    // The oldest run in the outbox that reads back. One that does not (put
    // there by a later version of the program, or damaged) stays where it
    // is, still counted as waiting, and holds up none of the runs after it.
    std::optional<RunRecord> oldestInOutbox() {
        if (!openOutbox())
            return std::nullopt;
        QSqlQuery query(QSqlDatabase::database(m_outboxConnection, false));
        if (!query.exec(QStringLiteral("SELECT seq, run FROM outbox ORDER BY seq")))
            return std::nullopt;
        while (query.next()) {
            const qint64 seq = query.value(0).toLongLong();
            if (m_unreadable.count(seq))
                continue;
            if (std::optional<RunRecord> run = RunRecord::fromJson(query.value(1).toString().toUtf8()))
                return run;
            m_unreadable.insert(seq);
            qCWarning(lcRecorder, "Outbox row %lld does not read as a run; it stays in %s",
                      seq, qPrintable(m_outboxPath));
        }
        return std::nullopt;
    }

    void removeFromOutbox(const QString& runId) {
        QSqlQuery query(QSqlDatabase::database(m_outboxConnection, false));
        query.prepare(QStringLiteral("DELETE FROM outbox WHERE run_id = ?"));
        query.addBindValue(runId);
        if (!query.exec())
            outboxFailure(query.lastError().text());
    }

    void countWaiting() {
        int count = int(m_unboxed.size());
        if (openOutbox()) {
            QSqlQuery query(QSqlDatabase::database(m_outboxConnection, false));
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) && query.next())
                count += query.value(0).toInt();
        }
        if (count != m_waiting) {
            m_waiting = count;
            emit waitingChanged(count);
        }
    }

    void outboxFailure(const QString& reason) {
        if (!m_outboxFailed) {
            m_outboxFailed = true;
            emit outboxFailed(reason);
        }
    }

    const QString m_storeUrl;
    const QString m_outboxPath;
    const QString m_outboxConnection;
    std::unique_ptr<ResultsStore> m_store;
    // Runs the outbox could not take, kept until the store takes them.
    std::deque<RunRecord> m_unboxed;
    std::set<qint64> m_unreadable; // outbox rows that do not read as a run
    QTimer* m_retry = nullptr;
    int m_waiting = -1;
    bool m_outage = false;
    bool m_outboxFailed = false;
    QString m_dropFolder;
    bool m_dropFailed = false;
};

ResultsRecorder::ResultsRecorder(const QString& storeUrl, const QString& outboxPath, QObject* parent)
    : QObject(parent), m_storeText(storeUrl) {
    qRegisterMetaType<RunRecord>();
    m_thread.setObjectName(QStringLiteral("results recorder"));
    m_worker = new RecorderWorker(storeUrl, outboxPath);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RecorderWorker::waitingChanged, this, [this](int count) {
        m_waiting = count;
        emit waitingChanged(count);
    });
    connect(m_worker, &RecorderWorker::storeUnavailable, this, &ResultsRecorder::storeUnavailable);
    connect(m_worker, &RecorderWorker::storeAvailable, this, &ResultsRecorder::storeAvailable);
    connect(m_worker, &RecorderWorker::delivered, this, &ResultsRecorder::delivered);
    connect(m_worker, &RecorderWorker::outboxFailed, this, &ResultsRecorder::outboxFailed);
    connect(m_worker, &RecorderWorker::dropFailed, this, &ResultsRecorder::dropFailed);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::start, Qt::QueuedConnection);
}

ResultsRecorder::~ResultsRecorder() {
    // Queued runs are taken first: the call below waits behind them.
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::stop, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ResultsRecorder::record(const RunRecord& run) {
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, run] { worker->take(run); },
                              Qt::QueuedConnection);
}

void ResultsRecorder::setDropFolder(const QString& folder) {
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, folder] { worker->setDropFolder(folder); },
                              Qt::QueuedConnection);
}

bool ResultsRecorder::flush() {
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::deliver, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this);
    return m_waiting.load() == 0;
}

void ResultsRecorder::watch(MeasuringUnit* unit, const StationSettings& settings) {
    // A report that could not be written is not named in the record.
    auto reportFailed = std::make_shared<bool>(false);
    connect(unit, &MeasuringUnit::runStarted, this, [reportFailed] { *reportFailed = false; });
    connect(unit, &MeasuringUnit::reportFailed, this, [reportFailed] { *reportFailed = true; });
    connect(unit, &MeasuringUnit::runEnded, this,
            [this, unit, &settings, reportFailed](MeasuringUnit::RunEnd how) {
                const RunRecord run = recordOfRun(*unit, how, settings, !*reportFailed);
                announceFailedChecks(*unit, run);
                record(run);
            });
}

#include "ResultsRecorder.moc"
