#include "core/link/ProtocolTrace.h"

#include "core/link/Protocol.h"
#include "core/text/Strings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

namespace {
const std::uint8_t* bytesOf(const QByteArray& block) {
    return reinterpret_cast<const std::uint8_t*>(block.constData());
}

QString seconds(float value) {
    return QString::number(double(value), 'f', 2);
}

QString byteHex(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The unit a frame or acknowledgement names, numbered as the operator knows
// them (the wire's 7..12 wrap onto 1..6, as the station dispatches them).
QString unitName(std::uint8_t unitByte) {
    if (const auto slot = unitIndexFromWire(unitByte))
        return QStringLiteral("unit %1").arg(*slot + 1);
    return QStringLiteral("no unit (%1)").arg(byteHex(unitByte));
}

// Host to instrument: each command of the block, read as the instrument
// reads the stream.
QString sentSummary(const QByteArray& block) {
    QStringList parts;
    const std::uint8_t* bytes = bytesOf(block);
    std::size_t offset = 0;
    std::size_t unknown = 0;
    const auto flushUnknown = [&] {
        if (unknown > 0)
            parts << QStringLiteral("%1 unknown byte(s)").arg(unknown);
        unknown = 0;
    };
    while (offset < std::size_t(block.size())) {
        const HostCommand command = parseHostCommand(bytes + offset, block.size() - offset);
        if (command.kind == HostCommand::Unknown) {
            ++unknown;
            offset += std::size_t(command.length);
            continue;
        }
        flushUnknown();
        switch (command.kind) {
        case HostCommand::PresenceQuery:
            parts << QStringLiteral("presence query");
            break;
        case HostCommand::PresenceConfirm:
            parts << QStringLiteral("presence confirmation");
            break;
        case HostCommand::StartRun:
            parts << QStringLiteral("start unit %1: %2 warm-up, %3 timed")
                         .arg(command.unit)
                         .arg(command.warmups)
                         .arg(command.measures);
            break;
        case HostCommand::StopRun:
            parts << QStringLiteral("stop unit %1").arg(command.unit);
            break;
        default:
            parts << QStringLiteral("incomplete command");
            offset = std::size_t(block.size());
            continue;
        }
        offset += std::size_t(command.length);
    }
    if (parts.isEmpty())
        return QStringLiteral("unknown block");
    flushUnknown();
    return parts.join(QStringLiteral("; "));
}

QString presenceSummary(const std::uint8_t* bytes, std::size_t length) {
    QStringList present;
    QStringList absent;
    int unnamed = 0;
    for (std::size_t i = 2; i < length; ++i) {
        const PresenceEntry entry = decodePresenceByte(bytes[i]);
        if (!entry.slot)
            ++unnamed;
        else
            (entry.present ? present : absent) << QString::number(*entry.slot + 1);
    }
    QString text = QStringLiteral("presence list: ") +
                   (present.isEmpty() ? QStringLiteral("none") : present.join(QLatin1Char(' ')));
    if (!absent.isEmpty())
        text += (absent.size() == 1 ? QStringLiteral(", unit %1 absent")
                                    : QStringLiteral(", units %1 absent"))
                    .arg(absent.join(QLatin1Char(' ')));
    if (unnamed > 0)
        text += QStringLiteral(", %1 entry(ies) naming no unit").arg(unnamed);
    return text;
}

QString statusSummary(const QString& unit, std::uint8_t status) {
    const StatusInfo info = decodeStatusByte(status);
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(unit, info.fault ? QStringLiteral("fault") : QStringLiteral("status"))
                       .arg(info.code);
    const QString meaning = loadQString(info.textId);
    if (!meaning.isEmpty())
        text += QStringLiteral(" (%1)").arg(meaning);
    return text;
}

// Instrument to host: the unit frames one by one, as the station walks them;
// a frame it cannot size ends the walk, as it ends the station's.
QString framesSummary(const std::uint8_t* bytes, std::size_t length) {
    QStringList parts;
    std::size_t consumed = 0;
    bool broken = false;
    walkUnitFrames(bytes, length, [&](const std::uint8_t* frame, std::size_t left) {
        const QString unit = unitName(frame[2]);
        const FrameSize size = unitFrameLength(frame, left);
        switch (size.kind) {
        case FrameSize::Incomplete:
            parts << QStringLiteral("%1 frame cut short (%2 byte(s))").arg(unit).arg(left);
            broken = true;
            return 0;
        case FrameSize::UnknownType:
            parts << QStringLiteral("%1 unknown frame type %2").arg(unit, byteHex(size.type));
            broken = true;
            return 0;
        case FrameSize::BadCount:
            parts << QStringLiteral("%1 result with bad count %2")
                         .arg(unit)
                         .arg(int(static_cast<std::int8_t>(frame[4])));
            broken = true;
            return 0;
        case FrameSize::Complete:
            break;
        }
        switch (size.type) {
        case Wire::kTypeStatus:
            parts << statusSummary(unit, frame[4]);
            break;
        case Wire::kTypeWarmupTime:
            parts
                << QStringLiteral("%1 warm-up time %2 s").arg(unit, seconds(decodeTime(frame + 4)));
            break;
        case Wire::kTypeMeasureTime:
            parts << QStringLiteral("%1 timed time %2 s").arg(unit, seconds(decodeTime(frame + 4)));
            break;
        case Wire::kTypeResult: {
            const int count = static_cast<std::int8_t>(frame[4]);
            QString text = QStringLiteral("%1 result: %2 times").arg(unit).arg(count);
            for (int i = 0; i < count; ++i)
                text += QLatin1Char(' ') + seconds(decodeTime(frame + 5 + 4 * i));
            parts << text;
            break;
        }
        }
        consumed += std::size_t(size.length);
        return size.length;
    });
    if (!broken && consumed < length)
        parts << QStringLiteral("%1 byte(s) ignored").arg(length - consumed);
    return parts.join(QStringLiteral("; "));
}

QString receivedSummary(const QByteArray& block) {
    const std::uint8_t* bytes = bytesOf(block);
    const auto length = std::size_t(block.size());
    switch (classifyBlock(bytes, length)) {
    case BlockKind::PresenceList:
        return presenceSummary(bytes, length);
    case BlockKind::StartAck: {
        // Only its first four bytes count; the rest of the block is dropped.
        QString text = QStringLiteral("acknowledge %1").arg(unitName(bytes[3]));
        if (length > 4)
            text += QStringLiteral("; %1 byte(s) ignored").arg(length - 4);
        return text;
    }
    case BlockKind::UnitFrames:
        return framesSummary(bytes, length);
    case BlockKind::Ignored:
        break;
    }
    return QStringLiteral("unknown block");
}
} // namespace

QString traceHex(const QByteArray& block) {
    return QString::fromLatin1(block.toHex(' ').toUpper());
}

QString traceSummary(TraceDirection direction, const QByteArray& block) {
    return direction == TraceDirection::Sent ? sentSummary(block) : receivedSummary(block);
}

QString traceLine(qint64 msecsSinceEpoch, TraceDirection direction, const QByteArray& block) {
    return QStringLiteral("%1 %2 %3 | %4")
        .arg(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             direction == TraceDirection::Sent ? QStringLiteral("tx") : QStringLiteral("rx"),
             traceHex(block), traceSummary(direction, block));
}

ProtocolTrace::ProtocolTrace(QObject* parent) : QObject(parent) {
    m_writer = QThread::create([this] { writerLoop(); });
    m_writer->start(QThread::LowPriority);
}

ProtocolTrace::~ProtocolTrace() {
    {
        QMutexLocker lock(&m_queueLock);
        m_stop = true;
        m_wakeWriter.wakeAll();
    }
    m_writer->wait();
    delete m_writer;
}

bool ProtocolTrace::openFile(const QString& path, QString* error) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    QMutexLocker lock(&m_fileLock);
    m_file = std::move(file);
    return true;
}

QString ProtocolTrace::fileName() const {
    QMutexLocker lock(&m_fileLock);
    return m_file ? m_file->fileName() : QString();
}

void ProtocolTrace::record(TraceDirection direction, const QByteArray& block) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker lock(&m_queueLock);
    m_queue.push_back({now, direction, block});
    ++m_recordedCount;
    // The writer gathers for a while once woken; more wake-ups would only
    // cost the recording thread.
    if (m_queue.size() == 1)
        m_wakeWriter.wakeOne();
}

void ProtocolTrace::flush() {
    QMutexLocker lock(&m_queueLock);
    const quint64 target = m_recordedCount;
    while (m_writtenCount < target) {
        m_flushWanted = true;
        m_wakeWriter.wakeAll();
        m_written.wait(&m_queueLock);
    }
}

void ProtocolTrace::writerLoop() {
    QMutexLocker lock(&m_queueLock);
    for (;;) {
        while (m_queue.empty() && !m_stop)
            m_wakeWriter.wait(&m_queueLock);
        if (m_queue.empty())
            return; // stopping, and everything is written
        // A block usually draws a reply within a millisecond or two; the
        // lines are formatted and written after that, not beside it.
        const QDeadlineTimer gathered(kGatherMs);
        while (!m_stop && !m_flushWanted && !gathered.hasExpired())
            m_wakeWriter.wait(&m_queueLock, gathered);
        m_flushWanted = false;
        std::vector<Entry> batch;
        batch.swap(m_queue);
        lock.unlock();
        writeBatch(batch);
        lock.relock();
        m_writtenCount += batch.size();
        m_written.wakeAll();
    }
}

void ProtocolTrace::writeBatch(const std::vector<Entry>& batch) {
    QStringList lines;
    lines.reserve(qsizetype(batch.size()));
    for (const Entry& entry : batch)
        lines << traceLine(entry.msecsSinceEpoch, entry.direction, entry.block);
    QString failure;
    {
        QMutexLocker lock(&m_fileLock);
        if (m_file) {
            QByteArray bytes;
            for (const QString& line : lines)
                bytes += line.toUtf8() + '\n';
            // Flushed with every batch, so a trace followed with `tail -f`
            // or left behind by a crash holds every line written so far.
            if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
                failure = QStringLiteral("%1: %2").arg(m_file->fileName(), m_file->errorString());
                m_file.reset();
            }
        }
    }
    if (!failure.isEmpty())
        emit writeFailed(failure);
    for (const QString& line : lines)
        emit lineTraced(line);
}
