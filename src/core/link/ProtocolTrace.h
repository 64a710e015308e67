// ProtocolTrace keeps a readable record of every block that goes over the
// instrument line, for the service engineer who must find out why a unit
// misbehaves. One line per block:
//
//   2026-12-15 10:51:02.123 tx FF F0 01 00 | presence query
//
// local time to the millisecond, the direction ("tx" host to instrument, "rx"
// instrument to host), the bytes in hex and what the station's own codec
// makes of them. The file says it in English, as it always has, for the
// service engineer's tools, whatever language the operator chose; the lines
// announced to the trace window say it in the operator's language
// ("查询在位单元", "单元3 状态 6（计时）" in Chinese).
//
// Threading. record() is called from any thread (the channel's monitor
// thread calls it for every block it writes or cuts); it only stamps the time
// and queues a copy of the bytes. A writer thread of the trace's own formats
// the lines, appends them to the file and announces each through
// lineTraced(), so neither the line nor the windows ever wait on the disk.
// It gathers the lines of 50 ms before it works on them, so it does not
// compete for the processor with the station's reply to the block just cut.
// lineTraced() and writeFailed() are emitted on the writer thread: receivers
// on other threads get them queued.
//
// The file is optional: without one the lines are still announced. A write
// that fails closes the file for good, once, with writeFailed(); the lines
// are still announced and nothing else on the line changes.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <memory>
#include <vector>

class QFile;
class QThread;

enum class TraceDirection { Sent, Received };
// The words of the summary: the file's fixed English, or the window's words
// (Chinese, translated when the operator chose English).
enum class TraceLanguage { English, Chinese };

// "FF F0 01 00".
QString traceHex(const QByteArray& block);
// What the block says, as the station reads it: "presence query",
// "unit 3 status 6 (计时)", ...; several unit frames are joined with "; ".
// In the window's words: "查询在位单元", "单元3 状态 6（计时）", joined with "；".
QString traceSummary(TraceDirection direction, const QByteArray& block,
                     TraceLanguage language = TraceLanguage::English);
// The whole line for a block seen at `msecsSinceEpoch` (without newline).
QString traceLine(qint64 msecsSinceEpoch, TraceDirection direction, const QByteArray& block,
                  TraceLanguage language = TraceLanguage::English);

class ProtocolTrace : public QObject {
    Q_OBJECT
public:
    explicit ProtocolTrace(QObject* parent = nullptr);
    ~ProtocolTrace() override; // writes what is still queued, then ends the writer

    // Appends from now on to `path` (created when missing); false, with the
    // reason in `error`, when it cannot be opened.
    bool openFile(const QString& path, QString* error = nullptr);
    // The file being appended to; empty when there is none (or it failed).
    QString fileName() const;

    // Any thread. Never waits for the file.
    void record(TraceDirection direction, const QByteArray& block);

    // Waits until every block recorded so far has been written and announced.
    void flush();

signals:
    // A block's line in the window's words (TraceLanguage::Chinese, in the
    // operator's language).
    void lineTraced(const QString& line);
    void writeFailed(const QString& reason);

private:
    struct Entry {
        qint64 msecsSinceEpoch;
        TraceDirection direction;
        QByteArray block;
    };
    // How long the writer gathers lines once the first one is queued.
    static constexpr int kGatherMs = 50;

    void writerLoop();
    void writeBatch(const std::vector<Entry>& batch);

    mutable QMutex m_queueLock;
    QWaitCondition m_wakeWriter;
    QWaitCondition m_written;
    std::vector<Entry> m_queue;
    quint64 m_recordedCount = 0;
    quint64 m_writtenCount = 0;
    bool m_stop = false;
    bool m_flushWanted = false;

    // The file belongs to the writer while it writes a batch.
    mutable QMutex m_fileLock;
    std::unique_ptr<QFile> m_file;

    QThread* m_writer = nullptr;
};
