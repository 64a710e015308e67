/*
 * Turns the text of GBK report files back into run records, one block at a time. next() takes
 * lines from readLine() and gathers them from one time line to the next; finish() has readBlock()
 * parse them, then derives the run's id and UTC time. A block that fails a check yields a problem
 * text instead of a run, and reading goes on with the next block. The gathered lines and the limit
 * markers are members shared by next() and finish(), so a reader makes one forward pass over its
 * device.
 */
#include "core/results/ReportImport.h"

#include "core/link/Protocol.h"
#include "core/text/Gbk.h"
#include "core/unit/FieldText.h"
#include "core/unit/TestParameters.h"
#include "core/unit/UnitRecord.h"
#include "core/unit/Viscosity.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The namespace of imported run ids (a fixed UUID of this program's own).
const QUuid kImportNamespace(QStringLiteral("{6c1f3a52-8d4e-4b7a-9f0e-2a5d7c3b9e41}"));

// A line that starts with this, leading blanks aside, opens a block in next(), whether or not the
// rest of it can be read as a time.
const QString kTimeLabel = QStringLiteral("测定时间:");

// A report's lines are a few dozen bytes and a block a score of lines; far
// longer ones are no report's, and are not held.
constexpr int kMaxLineBytes = 1024;
constexpr std::size_t kMaxBlockLines = 64;

// The labels of a block's lines after the channel, as the writer prints them.
enum Label { Tube, Sample, Count, BlankTime, Weight, Average, Intrinsic, Number, KValue, Degree };
// Follows from the last enumerator: a label added after Degree would fall outside the count and
// the tables sized by it.
constexpr int kLabels = Degree + 1;
// The texts stand in the order of Label, because the enumerator is the index; the index is not
// checked, so callers stay below kLabels.
const QString& labelText(int label) {
    static const QString texts[kLabels] = {
        QStringLiteral("粘度管号"),  QStringLiteral("样品号"),   QStringLiteral("测试次数"),
        QStringLiteral("空白时间"),  QStringLiteral("样品重量"), QStringLiteral("平均时间"),
        QStringLiteral("特性粘度"),  QStringLiteral("粘数"),     QStringLiteral("K值"),
        QStringLiteral("平均聚合度")};
    return texts[label];
}

// What follows a figure, and how many decimals the writer prints it with.
struct Printed {
    const char* unit;
    int decimals;
};
// Tube, Sample and Count are not figures and do not get here: readBlock() moves on before asking.
// The default serves KValue and Degree, which carry no unit.
Printed printedForm(int label) {
    switch (label) {
    case BlankTime:
    case Average:
        return {"s", 2};
    case Weight:
        return {"g", 4};
    case Intrinsic:
        return {"(dl/g)", 4};
    case Number:
        return {"(mL/g)", 2};
    default:
        return {"", 2};
    }
}

// A figure exactly as the writer prints it: its decimals, or the word of a
// value that is not finite. A figure cut short has too few.
bool printedFigure(const QString& text, int decimals, float& value) {
    // Anchored with \A and \z so that the whole text must match: with two decimals due, "12.34"
    // passes, while "12.3" and "12.345" do not.
    static const QRegularExpression two(QStringLiteral("\\A-?[0-9]+\\.[0-9]{2}\\z"));
    static const QRegularExpression four(QStringLiteral("\\A-?[0-9]+\\.[0-9]{4}\\z"));
    if (text == QLatin1String("nan")) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (text == QLatin1String("inf") || text == QLatin1String("-inf")) {
        value = text.startsWith(QLatin1Char('-')) ? -std::numeric_limits<float>::infinity()
                                                  : std::numeric_limits<float>::infinity();
        return true;
    }
    if (!(decimals == 4 ? four : two).match(text).hasMatch())
        return false;
    // Parsed into a local first, so that `value` keeps what it had when the figure is refused.
    float parsed = 0;
    if (!wholeFloat(text, parsed))
        return false;
    value = parsed;
    return true;
}

// A printed "nan" or "inf" is a legitimate figure to read but becomes an absent value in the
// record.
std::optional<float> finite(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// A flow time the instrument can give: above 0, and no longer than the
// parameter dialog's blank time field holds, since a blank run's average
// becomes the tube's blank time.
bool flowTimeInRange(float seconds) {
    // NaN fails the first comparison and infinity the second, so only a positive finite number
    // reaches the length test.
    return seconds > 0.0f && std::isfinite(seconds) &&
           blankTimeText(seconds).size() <= kMaxParameterChars;
}

// Maps a field refused by checkTestParameters() to the printed line to name in the message. Both
// counts lead to the Count line, since the warm-up count has no line of its own.
int labelOfField(TestParameterField field) {
    switch (field) {
    case TestParameterField::TubeNo:
        return Tube;
    case TestParameterField::SampleNo:
        return Sample;
    case TestParameterField::BlankTime:
        return BlankTime;
    case TestParameterField::Weight:
        return Weight;
    case TestParameterField::PreheatCount:
    case TestParameterField::MeasureCount:
        break;
    }
    return Count;
}

// "yyyy-MM-dd HH:mm", as the time row prints it.
bool readMinute(const QString& text, QDate& date, QTime& time) {
    // Takes the digits by their position: in "2024-03-05 14:07" the month is at 5 and the hour at
    // 11. The separators are not looked at here; readBlock()'s row pattern has checked them.
    const auto number = [&text](qsizetype from, qsizetype length) {
        return QStringView(text).mid(from, length).toInt();
    };
    date = QDate(number(0, 4), number(5, 2), number(8, 2));
    time = QTime(number(11, 2), number(14, 2));
    // The pattern lets through dates that do not exist, such as 2024-02-30; QDate finds those
    // invalid. `date` and `time` are assigned even when this returns false.
    return text.size() == 16 && date.isValid() && time.isValid();
}

qsizetype controlAt(const QString& text) {
    // The category covers U+0000 to U+001F and U+007F to U+009F, so a tab inside a line counts as
    // well.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).category() == QChar::Other_Control)
            return i;
    return -1;
}

// Reads one block's lines into `run`; the text says what is wrong when it
// cannot, naming the line.
QString readBlock(const std::vector<QString>& lines, int firstLine, RunRecord& run) {
    static const QRegularExpression timeRow(
        QStringLiteral("^\\s*测定时间:\\s*(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2})\\s*$"));
    static const QRegularExpression channelRow(
        QStringLiteral("^\\s*通道号\\s*:\\s*(COM-?\\d+)-\\s*(\\d+)单元\\s*$"));
    // The label ends at the first colon, as it may hold none itself; the value may hold further
    // colons, and the blanks around both are dropped.
    static const QRegularExpression labelled(QStringLiteral("^\\s*([^:：]+?)\\s*:\\s*(.*?)\\s*$"));
    static const QRegularExpression timeLine(QStringLiteral("^\\s*(\\d+)------\\s+(\\S+)s\\s*$"));
    const auto lineOf = [firstLine](std::size_t i) { return firstLine + int(i); };

    // No field may carry a control character: a database refuses some of
    // them (a NUL), and the writer prints none.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const qsizetype at = controlAt(lines[i]); at >= 0)
            return QCoreApplication::translate("ReportImport",
                                               "line %1 holds the control character U+%2")
                .arg(lineOf(i))
                .arg(QString::number(lines[i].at(at).unicode(), 16)
                         .toUpper()
                         .rightJustified(4, QLatin1Char('0')));
    }

    // front() needs at least one line. finish() guarantees it: the time line opened the block and
    // is not blank, so trimming blank lines leaves it.
    const QRegularExpressionMatch time = timeRow.match(lines.front());
    if (!time.hasMatch())
        return QCoreApplication::translate("ReportImport", "no test time");
    QDate date;
    QTime minute;
    if (!readMinute(time.captured(1), date, minute))
        return QCoreApplication::translate("ReportImport", "the test time %1 is not a time")
            .arg(time.captured(1));
    // Kept as printed; finish() turns this minute into recordedAt once the whole block has been
    // accepted.
    run.reportMinute = time.captured(1); // recordedAt follows from it

    // The channel must be on the very next line. A block that consists of its time line alone gets
    // an empty string here, which does not match.
    const QRegularExpressionMatch channel =
        channelRow.match(lines.size() > 1 ? lines[1] : QString());
    if (!channel.hasMatch())
        return QCoreApplication::translate("ReportImport", "no channel line");
    run.port = channel.captured(1);
    bool unitRead = false;
    run.unit = channel.captured(2).toInt(&unitRead);
    // toInt() also fails on a number too large for an int, so a long run of digits is refused here
    // instead of being taken as some unit.
    if (!unitRead || run.unit < 1 || run.unit > Wire::kUnitCount)
        return QCoreApplication::translate("ReportImport",
                                           "line %1 names unit %2; the units are 1 to %3")
            .arg(lineOf(1))
            .arg(channel.captured(2))
            .arg(Wire::kUnitCount);

    struct Field {
        // Line numbers start at 1 and fields at the block's third line, so 0 cannot be the number
        // of a real field. The same test serves to find repeated and missing lines.
        int line = 0; // 0: not in the block
        QString text; // the value without its unit
        float value = 0;
    };
    std::array<Field, kLabels> fields;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        if (const QRegularExpressionMatch t = timeLine.match(line); t.hasMatch()) {
            if (run.times.size() >= std::size_t(RunRecord::kMaxTimes))
                return QCoreApplication::translate("ReportImport",
                                                   "line %1 lists more than %2 flow times")
                    .arg(lineOf(i))
                    .arg(RunRecord::kMaxTimes);
            // The numbering must run 1, 2, 3 without a gap: with two times read, only 3 is
            // accepted. A lost or doubled line shows here, and a number too large for an int
            // converts to 0, which is not due at any point.
            if (t.captured(1).toInt() != int(run.times.size()) + 1)
                return QCoreApplication::translate("ReportImport",
                                                   "line %1 is flow time %2 where %3 was due")
                    .arg(lineOf(i))
                    .arg(t.captured(1))
                    .arg(run.times.size() + 1);
            float seconds = 0;
            if (!printedFigure(t.captured(2), 2, seconds) || !flowTimeInRange(seconds))
                return QCoreApplication::translate(
                           "ReportImport", "line %1: the flow time %2s is not one the instrument "
                                           "gives (above 0 to %3s)")
                    .arg(lineOf(i))
                    .arg(t.captured(2), blankTimeText(99999.99f));
            run.times.push_back(seconds);
            continue;
        }
        const QRegularExpressionMatch m = labelled.match(line);
        if (!m.hasMatch())
            return QCoreApplication::translate("ReportImport", "line %1 cannot be read")
                .arg(lineOf(i));
        const QString label = m.captured(1);
        int which = 0;
        while (which < kLabels && labelText(which) != label)
            ++which;
        // The search ran past the last label, so the line is none the writer prints. It is refused
        // rather than skipped, or damaged text could vanish from the run unnoticed.
        if (which == kLabels)
            return QCoreApplication::translate("ReportImport", "line %1 has an unknown label %2")
                .arg(lineOf(i))
                .arg(label);
        Field& field = fields[std::size_t(which)];
        if (field.line)
            return QCoreApplication::translate("ReportImport", "line %1 repeats %2")
                .arg(lineOf(i))
                .arg(label);
        field.line = lineOf(i);
        field.text = m.captured(2);
        // These three are text at this stage; checkTestParameters() judges them further down, once
        // the whole block is read.
        if (which == Tube || which == Sample || which == Count)
            continue;
        // A figure: its unit and every decimal must be there, or the line was
        // cut off.
        const Printed form = printedForm(which);
        const QString unit = QString::fromLatin1(form.unit);
        QString figure = field.text;
        if (!figure.endsWith(unit))
            return QCoreApplication::translate(
                       "ReportImport", "line %1: %2 \"%3\" is cut off or not as a report prints it")
                .arg(lineOf(i))
                .arg(label, field.text);
        // For a weight of "0.1250g" this leaves "0.1250", which then has to show exactly four
        // decimals.
        figure.chop(unit.size());
        figure = figure.trimmed();
        if (!printedFigure(figure, form.decimals, field.value))
            return QCoreApplication::translate(
                       "ReportImport", "line %1: %2 \"%3\" is cut off or not as a report prints it")
                .arg(lineOf(i))
                .arg(label, field.text);
        // Now without its unit, the form in which the parameter check below and the error messages
        // take it.
        field.text = figure;
    }

    const auto has = [&fields](int label) { return fields[std::size_t(label)].line > 0; };
    const auto missing = [](int label) {
        return QCoreApplication::translate(
                   "ReportImport", "it ends before its %1 line: the block is cut off or not a "
                                   "report's")
            .arg(labelText(label));
    };
    if (!has(Tube))
        return missing(Tube);
    const bool sample = has(Sample);
    // One of the three PVC figures is enough to make it a PVC block; the checks below then demand
    // the other two, so a block cut off between them is not taken for another method.
    const bool pvc = has(Number) || has(KValue) || has(Degree);
    // These lines belong to both kinds of run, so they are asked for before the sample and blank
    // cases part.
    for (int label : {Count, Average})
        if (!has(label))
            return missing(label);
    if (sample) {
        for (int label : {BlankTime, Weight})
            if (!has(label))
                return missing(label);
        if (pvc) {
            for (int label : {Number, KValue, Degree})
                if (!has(label))
                    return missing(label);
        } else if (!has(Intrinsic)) {
            return missing(Intrinsic);
        }
        // The two sets of figures exclude each other, because run.result holds only one of them:
        // the viscosity number for PVC, the intrinsic viscosity otherwise.
        if (pvc && has(Intrinsic))
            return QCoreApplication::translate(
                       "ReportImport", "line %1: a block has either 特性粘度 or the PVC figures")
                .arg(fields[Intrinsic].line);
    } else {
        for (int label : {BlankTime, Weight, Intrinsic, Number, KValue, Degree})
            if (has(label))
                return QCoreApplication::translate("ReportImport",
                                                   "line %1: %2 in a blank run's block (no 样品号)")
                    .arg(fields[std::size_t(label)].line)
                    .arg(labelText(label));
    }

    // The parameters as the dialog would have taken them: its checks, ranges
    // and words.
    TestParameterTexts texts;
    // The presence of a sample number line alone decides between a sample run (1) and a blank run
    // (0).
    texts.mode = sample ? 1 : 0;
    texts.tubeNo = fields[Tube].text;
    texts.sampleNo = fields[Sample].text;
    texts.blankTime = fields[BlankTime].text;
    texts.weight = fields[Weight].text;
    texts.preheatCount = QStringLiteral("0"); // warm-up runs are not printed
    texts.measureCount = fields[Count].text;
    UnitRecord parameters;
    if (const TestParameterCheck check = checkTestParameters(texts, parameters); !check.ok) {
        const Field& field = fields[std::size_t(labelOfField(check.field))];
        return QCoreApplication::translate("ReportImport", "line %1: %2 \"%3\": %4")
            .arg(field.line)
            .arg(labelText(labelOfField(check.field)), field.text, check.message);
    }
    // Catches a block whose time lines were lost at the end, which the numbering check cannot see:
    // a count of 3 with times 1 and 2 listed is refused.
    if (parameters.m_measureCount != int(run.times.size()))
        return QCoreApplication::translate("ReportImport", "it names %1 flow times and lists %2")
            .arg(parameters.m_measureCount)
            .arg(run.times.size());
    // The pattern for figures admits "nan", "inf" and negative numbers, so the average needs the
    // same range check as the single flow times.
    if (!flowTimeInRange(fields[Average].value))
        return QCoreApplication::translate("ReportImport",
                                           "line %1: the average time %2s is not a flow time")
            .arg(fields[Average].line)
            .arg(fields[Average].text);

    run.tube = fields[Tube].text;
    run.sample = fields[Sample].text;
    // A blank run leaves both unset, as its block has no such lines.
    if (sample) {
        run.blankTime = fields[BlankTime].value;
        run.weight = fields[Weight].value;
    }
    run.average = fields[Average].value;
    if (sample)
        run.result = finite(fields[pvc ? Number : Intrinsic].value);
    if (pvc) {
        run.kValue = finite(fields[KValue].value);
        run.polymerisation = finite(fields[Degree].value);
    }
    run.mode = sample ? QStringLiteral("sample") : QStringLiteral("blank");
    // The block names the PVC method by its figures; the three intrinsic
    // viscosity methods print alike, so which one is not known.
    run.method = pvc ? kMethodPvc : 0;
    // Not printed in the block, so it is worked out again from the two printed times: an average
    // of 150.00 s over a blank time of 100.00 s gives 1.5. Both optionals were set above for a
    // sample run.
    if (sample)
        run.relativeViscosity = float(double(*run.average) / double(*run.blankTime));
    run.endReason = RunRecord::kEndResult;
    run.imported = true;
    return {};
}
} // namespace

ReportImport::ReportImport(QIODevice& device, const QString& path)
    : m_device(device), m_file(QFileInfo(path).absoluteFilePath()) {}

// Returns false at the end of the device and on a read error; only the error leaves a text in
// m_readError, and only for a file device. A line that is too long still returns true, with
// tooLong set and no text.
bool ReportImport::readLine(Line& line) {
    char buffer[kMaxLineBytes + 1];
    // readLine() keeps one byte for the closing NUL, so at most kMaxLineBytes arrive, the line
    // break included.
    qint64 length = m_device.readLine(buffer, sizeof buffer);
    if (length <= 0) {
        const auto* file = qobject_cast<const QFileDevice*>(&m_device);
        if (file && file->error() != QFileDevice::NoError)
            m_readError = file->errorString();
        return false;
    }
    // Counted once per line of the file, before the rest of an overlong line is read past, so that
    // the numbers in messages stay right.
    ++m_lineNumber;
    const QByteArrayView bytes(buffer, length);
    // m_blocks is raised in next() after the line is returned, so the first time line is still
    // examined and the lines after it are not.
    if (m_blocks == 0) {
        // Only for telling what a file without a block is.
        static const QByteArray utf8Label = QStringLiteral("测定时间").toUtf8();
        m_utf8Label = m_utf8Label || bytes.contains(utf8Label);
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
                m_controls = true;
        }
    }
    const bool ended = buffer[length - 1] == '\n';
    // A full buffer without a line break is too long only if more follows. 1023 bytes and a line
    // break fit, 1024 and a line break do not, and 1024 bytes that end the file do.
    line.tooLong = !ended && !m_device.atEnd();
    if (line.tooLong) {
        // The rest of the line is read past.
        while ((length = m_device.readLine(buffer, sizeof buffer)) > 0 &&
               buffer[length - 1] != '\n') {
        }
        line.text.clear();
        return true;
    }
    // Decoded as a whole line, so that no two-byte character is split. The line break can be cut
    // off afterwards, because its byte value does not occur as the second byte of a GBK character.
    line.text = fromGbk(bytes.toByteArray());
    if (ended) {
        line.text.chop(1);
        // Dropping the carriage return gives files with CRLF and LF line ends the same text, and
        // so the same run ids in finish().
        if (line.text.endsWith(QLatin1Char('\r')))
            line.text.chop(1);
    }
    return true;
}

std::optional<ImportedBlock> ReportImport::next() {
    Line line;
    while (readLine(line)) {
        if (!line.tooLong && line.text.trimmed().startsWith(kTimeLabel)) {
            std::optional<ImportedBlock> done;
            // The open block is closed before the new line is stored, because finish() reads and
            // then clears m_lines and m_blockLine.
            if (m_blockLine > 0)
                done = finish();
            ++m_blocks;
            m_blockLine = m_lineNumber;
            m_lines.push_back(std::move(line.text));
            // The new block has already been started at this point, so the next call carries on
            // with its second line.
            if (done)
                return done;
            continue;
        }
        if (m_blockLine == 0)
            continue; // text before the first block belongs to no run
        // The block is marked, not abandoned: its lines are read on until the next time line, so
        // that the block after it is found. Only the first such line is kept for the message.
        if (line.tooLong) {
            if (m_tooLongLine == 0)
                m_tooLongLine = m_lineNumber;
        } else if (m_lines.size() < kMaxBlockLines) {
            m_lines.push_back(std::move(line.text));
        } else if (!line.text.trimmed().isEmpty()) {
            // Blank lines after a block do not count; more text does.
            if (m_overfullLine == 0)
                m_overfullLine = m_lineNumber;
        }
    }
    // The last block has no time line after it to close it. finish() sets m_blockLine to 0, so a
    // further call at the end of the device returns nothing.
    if (m_blockLine > 0)
        return finish();
    return std::nullopt;
}

ImportedBlock ReportImport::finish() {
    ImportedBlock block;
    block.line = m_blockLine;
    // Trailing blank lines belong to no block's identity.
    while (!m_lines.empty() && m_lines.back().trimmed().isEmpty())
        m_lines.pop_back();
    RunRecord run;
    // The limits come first: with a line dropped or left out, m_lines is incomplete, and
    // readBlock() would name the wrong cause.
    if (m_tooLongLine > 0)
        block.problem =
            QCoreApplication::translate("ReportImport", "line %1 is longer than a report's lines")
                .arg(m_tooLongLine);
    else if (m_overfullLine > 0)
        block.problem =
            QCoreApplication::translate(
                "ReportImport", "the block goes on to line %1, longer than a report's blocks")
                .arg(m_overfullLine);
    else
        block.problem = readBlock(m_lines, m_blockLine, run);
    if (block.problem.isEmpty()) {
        // The id rests on the block's decoded text and not on the file's path, so importing the
        // same report again, or a copy from another folder, gives the same ids.
        QString identity;
        for (const QString& text : m_lines) {
            if (!identity.isEmpty())
                identity += QLatin1Char('\n');
            identity += text;
        }
        const QByteArray sha =
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1);
        Digest digest{};
        std::memcpy(digest.data(), sha.constData(), sizeof digest);
        // Tells identical blocks in one file apart: the first is hashed with "#0", the second with
        // "#1". The count lasts as long as the reader and must not be cleared between blocks, or
        // both would get the same id.
        const int repetition = m_seen[digest]++;
        run.runId = QUuid::createUuidV5(kImportNamespace,
                                        identity + QStringLiteral("\n#%1").arg(repetition))
                        .toString(QUuid::WithoutBraces);
        run.reportFile = m_file;
        run.recordedAt = utcText(run.reportMinute);
        block.run = std::move(run);
    }
    // All four must be reset together; a marker left standing would have the next block refused
    // for a line that is not its own.
    m_blockLine = 0;
    m_lines.clear();
    m_tooLongLine = 0;
    m_overfullLine = 0;
    return block;
}

QString ReportImport::utcText(const QString& minute) {
    QDate date;
    QTime time;
    // The result can be ignored: readBlock() accepted the same text before finish() passes it
    // here.
    readMinute(minute, date, time);
    // The C library's local time rereads the zone file on every call, which
    // would cost more than reading the block: the offset is taken once an
    // hour, when it is the same at the hour's first and last minute.
    if (date != m_hourDate || time.hour() != m_hour) {
        m_hourDate = date;
        // Date and hour are the cache's key. Blocks recorded within the same hour, often
        // neighbours in a file, reuse the offset.
        m_hour = time.hour();
        m_hourOffset = QDateTime(date, QTime(m_hour, 0)).offsetFromUtc();
        m_hourUniform = QDateTime(date, QTime(m_hour, 59)).offsetFromUtc() == m_hourOffset;
    }
    // The offset is what local time is ahead of UTC, so it is subtracted: 09:30 at +28800 s
    // becomes 01:30 UTC. In an hour whose offset changes, Qt converts each minute by itself.
    const QDateTime utc = m_hourUniform ? QDateTime(date, time, Qt::UTC).addSecs(-m_hourOffset)
                                        : QDateTime(date, time).toUTC();
    return utc.toString(Qt::ISODateWithMs);
}

QString ReportImport::notReportText() const {
    // Asked first, as it names the more exact cause. Both flags are gathered only up to the first
    // time line, so the answer is meant for a file in which no block was found.
    if (m_utf8Label)
        return QCoreApplication::translate(
            "ReportImport", "its text is UTF-8; report files are code page 936 (GBK)");
    if (m_controls)
        return QCoreApplication::translate("ReportImport", "it is not text");
    // The label is shown without its colon.
    return QCoreApplication::translate("ReportImport", "it holds no %1 line")
        .arg(kTimeLabel.chopped(1));
}

ImportedReport importReport(const QByteArray& bytes, const QString& path) {
    ImportedReport imported;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReportImport reader(buffer, path);
    // A block that cannot be read adds its line and reason to `skipped` and does not stop the
    // others; the runs keep the order of the file.
    while (std::optional<ImportedBlock> block = reader.next()) {
        if (block->run)
            imported.runs.push_back(std::move(*block->run));
        else
            imported.skipped << QCoreApplication::translate("ReportImport", "line %1: %2")
                                    .arg(block->line)
                                    .arg(block->problem);
    }
    // Taken after the loop, when the reader has seen all of the bytes.
    imported.isReport = reader.isReport();
    return imported;
}
