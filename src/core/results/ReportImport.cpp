#include "core/results/ReportImport.h"

#include "core/text/Gbk.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

namespace {
// The namespace of imported run ids (a fixed UUID of this program's own).
const QUuid kImportNamespace(QStringLiteral("{6c1f3a52-8d4e-4b7a-9f0e-2a5d7c3b9e41}"));

const QString kTimeLabel = QStringLiteral("测定时间:");

std::optional<float> number(const QString& text) {
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// One block's lines, from its 测定时间 line on.
struct Block {
    int firstLine = 0;
    QStringList lines;
};

// Reads one block into `run`; the text says what is wrong when it cannot.
QString readBlock(const Block& block, RunRecord& run) {
    static const QRegularExpression timeRow(QStringLiteral("^\\s*测定时间:\\s*(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2})\\s*$"));
    static const QRegularExpression channelRow(QStringLiteral("^\\s*通道号\\s*:\\s*(COM-?\\d+)-\\s*(\\d+)单元\\s*$"));
    static const QRegularExpression labelled(QStringLiteral("^\\s*([^:：]+?)\\s*:\\s*(.*?)\\s*$"));
    static const QRegularExpression timeLine(QStringLiteral("^\\s*(\\d+)------\\s+(\\S+)s\\s*$"));

    const QRegularExpressionMatch time = timeRow.match(block.lines.value(0));
    if (!time.hasMatch())
        return QStringLiteral("no test time");
    const QDateTime local = QDateTime::fromString(time.captured(1), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!local.isValid())
        return QStringLiteral("the test time %1 is not a time").arg(time.captured(1));
    run.reportMinute = time.captured(1);
    run.recordedAt = local.toUTC().toString(Qt::ISODateWithMs);

    const QRegularExpressionMatch channel = channelRow.match(block.lines.value(1));
    if (!channel.hasMatch())
        return QStringLiteral("no channel line");
    run.port = channel.captured(1);
    run.unit = channel.captured(2).toInt();

    bool tubeSeen = false;
    bool pvc = false;
    int count = -1;
    for (qsizetype i = 2; i < block.lines.size(); ++i) {
        const QString& line = block.lines[i];
        if (line.trimmed().isEmpty())
            continue;
        if (const QRegularExpressionMatch t = timeLine.match(line); t.hasMatch()) {
            const std::optional<float> value = number(t.captured(2));
            if (value && run.times.size() < std::size_t(RunRecord::kMaxTimes))
                run.times.push_back(*value);
            continue;
        }
        const QRegularExpressionMatch m = labelled.match(line);
        if (!m.hasMatch())
            return QStringLiteral("line %1 cannot be read").arg(block.firstLine + i);
        const QString label = m.captured(1);
        QString value = m.captured(2);
        if (label == u"粘度管号") {
            run.tube = value;
            tubeSeen = true;
        } else if (label == u"样品号") {
            run.sample = value;
        } else if (label == u"测试次数") {
            count = value.toInt();
        } else if (label == u"空白时间") {
            run.blankTime = number(value.chopped(value.endsWith(QLatin1Char('s')) ? 1 : 0));
        } else if (label == u"样品重量") {
            run.weight = number(value.chopped(value.endsWith(QLatin1Char('g')) ? 1 : 0));
        } else if (label == u"平均时间") {
            run.average = number(value.chopped(value.endsWith(QLatin1Char('s')) ? 1 : 0));
        } else if (label == u"特性粘度") {
            run.result = number(value.remove(QStringLiteral("(dl/g)")));
        } else if (label == u"粘数") {
            pvc = true;
            run.result = number(value.remove(QStringLiteral("(mL/g)")));
        } else if (label == u"K值") {
            run.kValue = number(value);
        } else if (label == u"平均聚合度") {
            run.polymerisation = number(value);
        } else {
            return QStringLiteral("line %1 has an unknown label %2").arg(block.firstLine + i).arg(label);
        }
    }
    if (!tubeSeen)
        return QStringLiteral("no tube number");
    if (count != int(run.times.size()))
        return QStringLiteral("it names %1 flow times and lists %2").arg(count).arg(run.times.size());
    const bool sample = !run.sample.isEmpty();
    run.mode = sample ? QStringLiteral("sample") : QStringLiteral("blank");
    // The block names the PVC method by its figures; the three intrinsic
    // viscosity methods print alike, so which one is not known.
    run.method = pvc ? kMethodPvc : 0;
    if (sample && run.average && run.blankTime && *run.blankTime > 0)
        run.relativeViscosity = float(double(*run.average) / double(*run.blankTime));
    run.endReason = RunRecord::kEndResult;
    run.imported = true;
    return {};
}
} // namespace

ImportedReport importReport(const QByteArray& bytes, const QString& path) {
    ImportedReport imported;
    QString text = fromGbk(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));

    std::vector<Block> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(kTimeLabel))
            blocks.push_back({int(i + 1), {}});
        if (!blocks.empty())
            blocks.back().lines << lines[i];
    }

    const QString file = QFileInfo(path).absoluteFilePath();
    QHash<QString, int> seen; // identical blocks, counted
    for (const Block& block : blocks) {
        // Trailing blank lines belong to no block's identity.
        QStringList content = block.lines;
        while (!content.isEmpty() && content.last().trimmed().isEmpty())
            content.removeLast();
        const QString identity = content.join(QLatin1Char('\n'));
        const int repetition = seen[identity]++;

        RunRecord run;
        const QString problem = readBlock(block, run);
        if (!problem.isEmpty()) {
            imported.skipped << QStringLiteral("line %1: %2").arg(block.firstLine).arg(problem);
            continue;
        }
        run.runId = QUuid::createUuidV5(kImportNamespace,
                                        identity + QStringLiteral("\n#%1").arg(repetition))
                        .toString(QUuid::WithoutBraces);
        run.reportFile = file;
        imported.runs.push_back(std::move(run));
    }
    return imported;
}
