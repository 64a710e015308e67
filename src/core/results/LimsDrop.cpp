/*
 * Moves queued runs from the outbox into CSV files. drain() writes the oldest run's file and only
 * then takes the run off the queue, so a stop between the two leaves it queued and the same file
 * name is written again. m_failing spans the calls and turns a row of failures into one failed().
 */
#include "core/results/LimsDrop.h"

#include "core/results/Outbox.h"
#include "core/results/OutputFile.h"
#include "core/results/RunExport.h"

#include <QDir>
#include <QTimer>

LimsDrop::LimsDrop(const QString& outboxPath, const QString& folder, QObject* parent)
    : QObject(parent), m_outbox(std::make_unique<Outbox>(outboxPath)), m_folder(folder) {}

LimsDrop::~LimsDrop() = default;

void LimsDrop::setFolder(const QString& folder) {
    m_folder = folder;
    // A new folder that fails is reported afresh, even when the old one had been already.
    m_failing = false;
    drain();
}

void LimsDrop::drain() {
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(kRetryMs);
        connect(m_retry, &QTimer::timeout, this, &LimsDrop::drain);
    }
    // This drain takes the place of a pending retry; a failure below starts the full wait again.
    m_retry->stop();
    while (!m_folder.isEmpty()) {
        QString error;
        const std::optional<RunRecord> run = m_outbox->oldestForLims(&error);
        if (!run)
            break;
        // Where runs are reviewed, the file says how far this one is.
        const std::optional<ReviewState> review = m_outbox->limsReview(run->runId, &error);
        const RunExporter exporter(ExportFormat::Csv, ExportEncoding::Utf8, review.has_value());
        // An empty review alone does not tell "none" from a failed read, so the error of
        // limsReview() is looked at before anything is written.
        if (!error.isEmpty() ||
            !write(run->runId,
                   exporter.begin() + exporter.line(*run, review.value_or(ReviewState())),
                   &error) ||
            !m_outbox->dropped(run->runId, &error)) {
            if (!m_failing)
                emit failed(error);
            m_failing = true;
            m_retry->start();
            break;
        }
        if (m_failing) {
            m_failing = false;
            emit recovered();
        }
    }
    countWaiting();
}

void LimsDrop::drainFor(quint64 token) {
    drain();
    emit drainedFor(token);
}

bool LimsDrop::write(const QString& runId, const QByteArray& bytes, QString* error) const {
    const QString path = QDir(m_folder).filePath(runId + QStringLiteral(".csv"));
    QString reason;
    if (OutputFile::writeWhole(path, bytes, &reason))
        return true;
    *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

void LimsDrop::countWaiting() {
    QString error;
    const int count = m_outbox->waitingForLims(&error);
    // A count of -1 is a failed read and keeps the last number. m_waiting starts at -1, so the
    // first good count is told even when it is 0.
    if (count >= 0 && count != m_waiting) {
        m_waiting = count;
        emit waitingChanged(count);
    }
}
