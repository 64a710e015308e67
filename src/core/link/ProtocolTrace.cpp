/*
 * Turns blocks of instrument traffic into lines of text and writes them from a background thread.
 * traceLine() joins time, direction, hex bytes and the result of traceSummary(), which picks a set
 * of words and then reads a sent block command by command, a received one by its kind. record()
 * only queues a block under m_queueLock; writerLoop() takes the queue over in batches, and
 * writeBatch() appends each batch to the file under m_fileLock before announcing its lines. The
 * two locks are not held together. The recorded and written counts, both kept under m_queueLock,
 * tell flush() when its blocks are done.
 */
#include "core/link/ProtocolTrace.h"

#include "core/link/Protocol.h"
#include "core/text/Strings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

namespace {
// What the trace says of the blocks, in the file's words (English, which the
// service engineer's tools read, whatever the operator's language) and in the
// operator's (for the trace window: Chinese, or its English translation).
struct TraceWords {
    // Both word lists in wordsFor() fill these fields by position, and all of them are QString: a
    // field added or moved here must be added or moved in both lists, or texts end up under the
    // wrong name without a compile error.
    QString unit;         // %1 number
    QString noUnit;       // %1 the byte
    QString unknownBytes; // %1 count
    QString presenceQuery;
    QString presenceConfirm;
    QString startRun; // %1 unit, %2 warm-ups, %3 timed runs
    QString stopRun;  // %1 unit
    QString incomplete;
    QString unknownBlock;
    QString presenceList; // followed by the units present
    QString nonePresent;
    QString oneAbsent;     // %1 unit
    // Takes the whole list of numbers as one argument. In Chinese it has the same source text as
    // oneAbsent, so the "several units" disambiguation is what lets a translation word the two
    // differently.
    QString severalAbsent; // %1 units
    QString unnamed;       // %1 count
    QString status;        // %1 unit, %2 code
    QString fault;         // %1 unit, %2 code
    QString meaning;       // %1 the status text
    QString cutShort;      // %1 unit, %2 bytes left
    QString unknownType;   // %1 unit, %2 type byte
    QString badCount;      // %1 unit, %2 count
    QString warmupTime;    // %1 unit, %2 seconds
    QString timedTime;     // %1 unit, %2 seconds
    QString result;        // %1 unit, %2 count; the times follow
    QString ignored;       // %1 count
    QString acknowledge;   // %1 unit
    QString separator;
};

TraceWords wordsFor(TraceLanguage language) {
    // Built once, on the first call; the language makes that initialisation safe even when two
    // threads arrive together. Callers get a copy, whose strings share their data with this one.
    static const TraceWords english{
        QStringLiteral("unit %1"),
        QStringLiteral("no unit (%1)"),
        QStringLiteral("%1 unknown byte(s)"),
        QStringLiteral("presence query"),
        QStringLiteral("presence confirmation"),
        QStringLiteral("start unit %1: %2 warm-up, %3 timed"),
        QStringLiteral("stop unit %1"),
        QStringLiteral("incomplete command"),
        QStringLiteral("unknown block"),
        QStringLiteral("presence list: "),
        QStringLiteral("none"),
        QStringLiteral(", unit %1 absent"),
        QStringLiteral(", units %1 absent"),
        QStringLiteral(", %1 entry(ies) naming no unit"),
        QStringLiteral("%1 status %2"),
        QStringLiteral("%1 fault %2"),
        QStringLiteral(" (%1)"),
        QStringLiteral("%1 frame cut short (%2 byte(s))"),
        QStringLiteral("%1 unknown frame type %2"),
        QStringLiteral("%1 result with bad count %2"),
        QStringLiteral("%1 warm-up time %2 s"),
        QStringLiteral("%1 timed time %2 s"),
        QStringLiteral("%1 result: %2 times"),
        QStringLiteral("%1 byte(s) ignored"),
        QStringLiteral("acknowledge %1"),
        QStringLiteral("; "),
    };
    if (language == TraceLanguage::English)
        return english;
    // The window's words follow the operator's language, looked up for each
    // block: the language can change while the trace runs.
    return TraceWords{
        QCoreApplication::translate("ProtocolTrace", "单元%1"),
        QCoreApplication::translate("ProtocolTrace", "无此单元(%1)"),
        QCoreApplication::translate("ProtocolTrace", "%1 个无法识别的字节"),
        QCoreApplication::translate("ProtocolTrace", "查询在位单元"),
        QCoreApplication::translate("ProtocolTrace", "确认在位单元"),
        QCoreApplication::translate("ProtocolTrace", "启动单元%1：预热 %2 次，测定 %3 次"),
        QCoreApplication::translate("ProtocolTrace", "停止单元%1"),
        QCoreApplication::translate("ProtocolTrace", "命令不完整"),
        QCoreApplication::translate("ProtocolTrace", "无法识别的数据"),
        QCoreApplication::translate("ProtocolTrace", "在位单元："),
        QCoreApplication::translate("ProtocolTrace", "无"),
        QCoreApplication::translate("ProtocolTrace", "，单元 %1 不在位"),
        QCoreApplication::translate("ProtocolTrace", "，单元 %1 不在位", "several units"),
        QCoreApplication::translate("ProtocolTrace", "，%1 项不对应任何单元"),
        QCoreApplication::translate("ProtocolTrace", "%1 状态 %2"),
        QCoreApplication::translate("ProtocolTrace", "%1 故障 %2"),
        QCoreApplication::translate("ProtocolTrace", "（%1）"),
        QCoreApplication::translate("ProtocolTrace", "%1 数据帧不完整（%2 字节）"),
        QCoreApplication::translate("ProtocolTrace", "%1 未知数据帧类型 %2"),
        QCoreApplication::translate("ProtocolTrace", "%1 结果次数无效 %2"),
        QCoreApplication::translate("ProtocolTrace", "%1 预热 %2s"),
        QCoreApplication::translate("ProtocolTrace", "%1 测定 %2s"),
        QCoreApplication::translate("ProtocolTrace", "%1 结果：%2 次"),
        QCoreApplication::translate("ProtocolTrace", "忽略 %1 字节"),
        QCoreApplication::translate("ProtocolTrace", "%1 确认启动"),
        QCoreApplication::translate("ProtocolTrace", "；"),
    };
}

// No copy is made: the pointer holds only while the block lives unchanged. Unsigned bytes matter
// to the decoders, since a plain char may turn FF into -1.
const std::uint8_t* bytesOf(const QByteArray& block) {
    return reinterpret_cast<const std::uint8_t*>(block.constData());
}

// QString::number ignores the locale, so the decimal sign is a point in both languages: 12.5 gives
// "12.50".
QString seconds(float value) {
    return QString::number(double(value), 'f', 2);
}

// Padded to two digits, so 7 gives "07" and 171 gives "AB".
QString byteHex(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The unit a frame or acknowledgement names, numbered as the operator knows
// them (the wire's 7..12 wrap onto 1..6, as the station dispatches them).
QString unitName(const TraceWords& w, std::uint8_t unitByte) {
    // The index counts from 0 and the shown number from 1: wire byte 9 wraps to unit 3, has index
    // 2 and reads "unit 3". A byte without an index is shown in hex instead.
    if (const auto slot = unitIndexFromWire(unitByte))
        return w.unit.arg(*slot + 1);
    return w.noUnit.arg(byteHex(unitByte));
}

// Host to instrument: each command of the block, read as the instrument
// reads the stream.
QString sentSummary(const TraceWords& w, const QByteArray& block) {
    QStringList parts;
    const std::uint8_t* bytes = bytesOf(block);
    std::size_t offset = 0;
    std::size_t unknown = 0;
    // Gathers a run of unrecognised bytes into one part, placed before the command that follows
    // it, so line noise does not fill the line with single entries.
    const auto flushUnknown = [&] {
        if (unknown > 0)
            parts << w.unknownBytes.arg(unknown);
        unknown = 0;
    };
    while (offset < std::size_t(block.size())) {
        const HostCommand command = parseHostCommand(bytes + offset, block.size() - offset);
        if (command.kind == HostCommand::Unknown) {
            ++unknown;
            // The loop ends only because each pass moves offset on; this relies on the parser
            // giving an unknown stretch a length above zero.
            offset += std::size_t(command.length);
            continue;
        }
        flushUnknown();
        switch (command.kind) {
        case HostCommand::PresenceQuery:
            parts << w.presenceQuery;
            break;
        case HostCommand::PresenceConfirm:
            parts << w.presenceConfirm;
            break;
        case HostCommand::StartRun:
            parts << w.startRun.arg(command.unit).arg(command.warmups).arg(command.measures);
            break;
        case HostCommand::StopRun:
            parts << w.stopRun.arg(command.unit);
            break;
        default:
            parts << w.incomplete;
            // A command that is cut off leaves nothing after it to parse, so the offset jumps to
            // the end; the continue then leaves the loop through its own condition and skips the
            // normal advance below.
            offset = std::size_t(block.size());
            continue;
        }
        offset += std::size_t(command.length);
    }
    // Tested before the last flush on purpose: a block with no recognised command at all reads
    // "unknown block", not a byte count. Unknown bytes are counted only beside a command, as in
    // "presence query; 2 unknown byte(s)". An empty block ends here too.
    if (parts.isEmpty())
        return w.unknownBlock;
    flushUnknown();
    return parts.join(w.separator);
}

QString presenceSummary(const TraceWords& w, const std::uint8_t* bytes, std::size_t length) {
    QStringList present;
    QStringList absent;
    int unnamed = 0;
    // The entries start after the first two bytes. With units 1 and 3 present and 2 absent the
    // text becomes "presence list: 1 3, unit 2 absent"; entries without a slot are only counted.
    for (std::size_t i = 2; i < length; ++i) {
        const PresenceEntry entry = decodePresenceByte(bytes[i]);
        if (!entry.slot)
            ++unnamed;
        else
            (entry.present ? present : absent) << QString::number(*entry.slot + 1);
    }
    QString text =
        w.presenceList + (present.isEmpty() ? w.nonePresent : present.join(QLatin1Char(' ')));
    if (!absent.isEmpty())
        text +=
            (absent.size() == 1 ? w.oneAbsent : w.severalAbsent).arg(absent.join(QLatin1Char(' ')));
    if (unnamed > 0)
        text += w.unnamed.arg(unnamed);
    return text;
}

QString statusSummary(const TraceWords& w, const QString& unit, std::uint8_t status) {
    const StatusInfo info = decodeStatusByte(status);
    QString text = (info.fault ? w.fault : w.status).arg(unit).arg(info.code);
    // The meaning comes from the string table and not from the word set, so it can be in another
    // language than the words around it. An empty text leaves out the brackets altogether.
    const QString meaning = loadQString(info.textId);
    if (!meaning.isEmpty())
        text += w.meaning.arg(meaning);
    return text;
}

// Instrument to host: the unit frames one by one, as the station walks them;
// a frame it cannot size ends the walk, as it ends the station's.
QString framesSummary(const TraceWords& w, const std::uint8_t* bytes, std::size_t length) {
    QStringList parts;
    std::size_t consumed = 0;
    bool broken = false;
    // The callback returns the length of the frame it has read, which moves the walk on, or 0 to
    // end it. The unit byte is read before the frame is sized, so that even a frame that cannot be
    // sized is reported with its unit.
    walkUnitFrames(bytes, length, [&](const std::uint8_t* frame, std::size_t left) {
        const QString unit = unitName(w, frame[2]);
        const FrameSize size = unitFrameLength(frame, left);
        switch (size.kind) {
        case FrameSize::Incomplete:
            parts << w.cutShort.arg(unit).arg(left);
            broken = true;
            return 0;
        case FrameSize::UnknownType:
            parts << w.unknownType.arg(unit, byteHex(size.type));
            broken = true;
            return 0;
        case FrameSize::BadCount:
            // The count is read as a signed byte, so FF is shown as -1 and not as 255.
            parts << w.badCount.arg(unit).arg(int(static_cast<std::int8_t>(frame[4])));
            broken = true;
            return 0;
        case FrameSize::Complete:
            break;
        }
        switch (size.type) {
        case Wire::kTypeStatus:
            parts << statusSummary(w, unit, frame[4]);
            break;
        case Wire::kTypeWarmupTime:
            parts << w.warmupTime.arg(unit, seconds(decodeTime(frame + 4)));
            break;
        case Wire::kTypeMeasureTime:
            parts << w.timedTime.arg(unit, seconds(decodeTime(frame + 4)));
            break;
        case Wire::kTypeResult: {
            // Only a frame sized as Complete gets here, which is what allows the reads below. The
            // times are four bytes each, after the count byte: a count of 3 reads at offsets 5, 9
            // and 13.
            const int count = static_cast<std::int8_t>(frame[4]);
            QString text = w.result.arg(unit).arg(count);
            for (int i = 0; i < count; ++i)
                text += QLatin1Char(' ') + seconds(decodeTime(frame + 5 + 4 * i));
            parts << text;
            break;
        }
        }
        consumed += std::size_t(size.length);
        return size.length;
    });
    // Bytes the walk left over are reported only if it ended by itself; after a broken frame the
    // part already added explains the rest. With 12 bytes received and 9 consumed this says "3
    // byte(s) ignored".
    if (!broken && consumed < length)
        parts << w.ignored.arg(length - consumed);
    return parts.join(w.separator);
}

QString receivedSummary(const TraceWords& w, const QByteArray& block) {
    const std::uint8_t* bytes = bytesOf(block);
    const auto length = std::size_t(block.size());
    // The kind has to be settled before any byte is read by position: bytes[3] below is read only
    // for a block classed as a start acknowledgement.
    switch (classifyBlock(bytes, length)) {
    case BlockKind::PresenceList:
        return presenceSummary(w, bytes, length);
    case BlockKind::StartAck: {
        // Only its first four bytes count; the rest of the block is dropped.
        QString text = w.acknowledge.arg(unitName(w, bytes[3]));
        if (length > 4)
            text += w.separator + w.ignored.arg(length - 4);
        return text;
    }
    case BlockKind::UnitFrames:
        return framesSummary(w, bytes, length);
    case BlockKind::Ignored:
        break;
    }
    return w.unknownBlock;
}
} // namespace

QString traceHex(const QByteArray& block) {
    return QString::fromLatin1(block.toHex(' ').toUpper());
}

QString traceSummary(TraceDirection direction, const QByteArray& block, TraceLanguage language) {
    // The words are fetched anew for each call, so a change of the operator's language shows from
    // the next line on.
    const TraceWords words = wordsFor(language);
    return direction == TraceDirection::Sent ? sentSummary(words, block)
                                             : receivedSummary(words, block);
}

QString traceLine(qint64 msecsSinceEpoch, TraceDirection direction, const QByteArray& block,
                  TraceLanguage language) {
    // The four strings go into a single arg() call, which fills all the places in one pass;
    // chained calls would also replace any %1 that an inserted text happened to contain.
    return QStringLiteral("%1 %2 %3 | %4")
        .arg(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             direction == TraceDirection::Sent ? QStringLiteral("tx") : QStringLiteral("rx"),
             traceHex(block), traceSummary(direction, block, language));
}

ProtocolTrace::ProtocolTrace(QObject* parent) : QObject(parent) {
    // The thread may enter writerLoop() before this constructor returns. That works because the
    // locks, counts and flags it uses are initialised before the constructor's body runs.
    m_writer = QThread::create([this] { writerLoop(); });
    m_writer->start(QThread::LowPriority);
}

ProtocolTrace::~ProtocolTrace() {
    {
        QMutexLocker lock(&m_queueLock);
        // Set under the lock so that the writer cannot miss it between testing m_stop and starting
        // to wait; it would then sleep on and the wait below would not end.
        m_stop = true;
        m_wakeWriter.wakeAll();
    }
    // The writer uses the members until its loop returns, so it must have ended before they are
    // destroyed.
    m_writer->wait();
    delete m_writer;
}

bool ProtocolTrace::openFile(const QString& path, QString* error) {
    // Opened before the lock is taken and before m_file is touched: a path that fails leaves the
    // present file in use, and the writer is not held up by the opening.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    QMutexLocker lock(&m_fileLock);
    // Closes the former file, if there was one. The lock puts the change between two batches, so
    // blocks still queued go to the new file; call flush() first to keep them in the old one.
    m_file = std::move(file);
    return true;
}

QString ProtocolTrace::fileName() const {
    // May wait for a batch being written, since the writer holds this lock during the write.
    QMutexLocker lock(&m_fileLock);
    return m_file ? m_file->fileName() : QString();
}

void ProtocolTrace::record(TraceDirection direction, const QByteArray& block) {
    // Taken before the lock, so that waiting for it does not shift the time. Two threads recording
    // at once may therefore queue their blocks slightly out of time order.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker lock(&m_queueLock);
    m_queue.push_back({now, direction, block});
    // Counted under the same lock as the push, so the number flush() reads matches the blocks
    // queued up to then.
    ++m_recordedCount;
    // The writer gathers for a while once woken; more wake-ups would only
    // cost the recording thread.
    if (m_queue.size() == 1)
        m_wakeWriter.wakeOne();
}

void ProtocolTrace::flush() {
    QMutexLocker lock(&m_queueLock);
    // A fixed target, so blocks recorded during the wait do not prolong it. Batches count as
    // written even with no file or after a failed write, so the wait ends then too. Do not call
    // this from a slot running on the writer thread: the count rises only after writeBatch()
    // returns, so it would wait for itself.
    const quint64 target = m_recordedCount;
    while (m_writtenCount < target) {
        // Set again on each round, because the writer clears it with every batch it takes, and
        // that batch may not reach the target yet.
        m_flushWanted = true;
        m_wakeWriter.wakeAll();
        m_written.wait(&m_queueLock);
    }
}

void ProtocolTrace::writerLoop() {
    QMutexLocker lock(&m_queueLock);
    for (;;) {
        // The queue is tested before waiting, so blocks that came in while the last batch was
        // being written are picked up without a wake-up.
        while (m_queue.empty() && !m_stop)
            m_wakeWriter.wait(&m_queueLock);
        if (m_queue.empty())
            return; // stopping, and everything is written
        // A block usually draws a reply within a millisecond or two; the
        // lines are formatted and written after that, not beside it.
        const QDeadlineTimer gathered(kGatherMs);
        // The deadline is fixed when gathering starts and later blocks do not extend it: a command
        // at 0 ms and its reply at 2 ms go out together at about 50 ms. A stop or a flush cuts the
        // wait short; the loop also covers wake-ups without a cause.
        while (!m_stop && !m_flushWanted && !gathered.hasExpired())
            m_wakeWriter.wait(&m_queueLock, gathered);
        m_flushWanted = false;
        std::vector<Entry> batch;
        // Leaves an empty queue behind, so the next record() sees size 1 and wakes the writer
        // again.
        batch.swap(m_queue);
        // Formatting, disk and slots run without the queue lock, so record() can go on meanwhile,
        // even from a slot called directly by lineTraced().
        lock.unlock();
        writeBatch(batch);
        lock.relock();
        // Raised only after the batch has been written and announced, which is what flush()
        // promises. Receivers on other threads may still have those lines waiting in their event
        // queues.
        m_writtenCount += batch.size();
        m_written.wakeAll();
    }
}

void ProtocolTrace::writeBatch(const std::vector<Entry>& batch) {
    QString failure;
    {
        QMutexLocker lock(&m_fileLock);
        if (m_file) {
            QByteArray bytes;
            for (const Entry& entry : batch)
                bytes +=
                    traceLine(entry.msecsSinceEpoch, entry.direction, entry.block).toUtf8() + '\n';
            // Flushed with every batch, so a trace followed with `tail -f`
            // or left behind by a crash holds every line written so far.
            if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
                // Built before the reset, which destroys the file that holds the name and the
                // error. Later batches then find no file and skip the writing.
                failure = QStringLiteral("%1: %2").arg(m_file->fileName(), m_file->errorString());
                m_file.reset();
            }
        }
    }
    // Emitted after the file lock is released: a slot called directly may use fileName() or
    // openFile(), which take the same non-recursive lock and would block for good.
    if (!failure.isEmpty())
        emit writeFailed(failure);
    // Formatted a second time because the window's words differ from the file's English. This runs
    // with or without a file, and after a failure as well.
    for (const Entry& entry : batch)
        emit lineTraced(
            traceLine(entry.msecsSinceEpoch, entry.direction, entry.block, TraceLanguage::Chinese));
}
