/*
 * Builds run records with fixed, plausible figures and reads PDFs back through the pdftotext and
 * pdfinfo programs. The three public builders start from baseRun, which fills in what every run
 * shares, and then set the mode, tube and figures of their kind; tests change the returned copy as
 * they need. The PDF readers report failure by their return value and not by a test failure, so
 * the caller must check for empty text or -1.
 */
#include "ReportFixture.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

namespace {
RunRecord baseRun(const QString& at) {
    RunRecord r;
    // A fresh id for each run, so runs built from the same arguments stay distinct in a store and
    // in corrections.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.recordedAt = at + QStringLiteral(".000Z");
    r.host = QStringLiteral("qc-lab");
    r.port = QStringLiteral("COM1");
    r.unit = 2;
    r.method = 1;
    r.endReason = RunRecord::kEndResult;
    r.programVersion = QStringLiteral("1.2");
    r.operatorName = QStringLiteral("zhang");
    return r;
}
} // namespace

RunRecord sampleRun(const QString& at, const QString& sample, float result, int method) {
    RunRecord r = baseRun(at);
    r.mode = QStringLiteral("sample");
    r.method = method;
    r.tube = QStringLiteral("008");
    r.sample = sample;
    r.blankTime = 95.0f;
    r.weight = 0.125f;
    r.warmups = {137.9f};
    // The figures agree with each other: the three times average 137.53, and 137.53 / 95.0 gives
    // the 1.4477 below. The result is the caller's and is not worked out from them.
    r.times = {137.5f, 137.62f, 137.48f};
    r.average = 137.53f;
    r.relativeViscosity = 1.4477f;
    r.result = result;
    return r;
}

RunRecord blankRun(const QString& at, const QString& tube, float average) {
    RunRecord r = baseRun(at);
    r.mode = QStringLiteral("blank");
    r.tube = tube;
    // Two equal times, so their mean is exactly the average given and their spread is zero.
    r.times = {average, average};
    r.average = average;
    r.result = 0.0f;
    return r;
}

RunRecord timedRun(const QString& at, int method, std::vector<float> times) {
    RunRecord r = baseRun(at);
    r.mode = QStringLiteral("sample");
    r.method = method;
    r.tube = QStringLiteral("003");
    r.sample = QStringLiteral("00000001");
    float sum = 0;
    for (float t : times)
        sum += t;
    // Taken before times is moved from, as its size is needed. The list must not be empty, or this
    // divides zero by zero.
    r.average = sum / float(times.size());
    r.times = std::move(times);
    r.result = 0.8f;
    return r;
}

QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral(ZELV_PDFTOTEXT_PATH),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Also false when the program could not start, so a missing tool ends here as well as a slow
    // or failed one.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // The PDF maps a few CJK glyphs to their Kangxi radical twins (⽩ for 白),
    // which compatibility normalisation folds back.
    return QString::fromUtf8(process.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

int pdfPages(const QString& path) {
    QProcess process;
    process.start(QStringLiteral(ZELV_PDFINFO_PATH), {path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    // With the multiline option ^ and $ match at each line, so the count is found in the middle of
    // pdfinfo's output.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The Z marks the text as UTC; without it Qt would read local time and shift the value. The result
// is in seconds: 1970-01-01T00:00:10 gives 10.0.
double xOf(const QString& at) {
    return double(
               QDateTime::fromString(at + QStringLiteral("Z"), Qt::ISODate).toMSecsSinceEpoch()) /
           1000.0;
}
