// The LIMS drop folder: every run with a result that reaches the results
// store is also written there as one CSV file (header and row, UTF-8) named
// by its run id, under a temporary name first and then renamed, so a watcher
// never reads half a file, and a file that could not be written whole is
// never put in place.
//
// The runs to write wait in the outbox's LIMS queue (Outbox), so none is
// lost to a kill or a folder that fails: each is written once, oldest first,
// and while the folder fails the drop tries again every 30 seconds. A
// LimsDrop lives on a thread of its own, so a slow or hung folder (a network
// share) holds up neither the operator nor the store.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Outbox;
class QTimer;

class LimsDrop : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 30000;

    LimsDrop(const QString& outboxPath, const QString& folder, QObject* parent = nullptr);
    ~LimsDrop() override;

    // Empty: no folder; runs queued meanwhile wait for one.
    void setFolder(const QString& folder);
    // Writes what waits, oldest first, until the folder fails.
    void drain();
    // drain(), then says that the attempt `token` has ended.
    void drainFor(quint64 token);

signals:
    // The runs whose file is not yet written.
    void waitingChanged(int count);
    // Writing to the folder failed; once until a file is written again.
    void failed(const QString& reason);
    // A file is written again after a failure.
    void recovered();
    // The attempt `token` to write what waits has ended.
    void drainedFor(quint64 token);

private:
    bool write(const QString& runId, const QByteArray& bytes, QString* error) const;
    void countWaiting();

    std::unique_ptr<Outbox> m_outbox;
    QString m_folder;
    QTimer* m_retry = nullptr;
    bool m_failing = false;
    int m_waiting = -1;
};
