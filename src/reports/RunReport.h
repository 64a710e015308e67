// The PDF report of one run or a selection of runs: the lab's header, then
// per run the station, the method, every warm-up and timed flow time, the
// figures, the checks with value and limit, the correction it makes or that
// was made to it, every signature the run has (who, when, what it means and
// why), and a signature line. One page per run: a run that would
// not fit is set smaller.
//
// The texts are in the language installed (English or Chinese); the lab's
// header, the sample and tube numbers and the names stand as entered.
// Chinese text is set in Noto Sans CJK SC, Latin text in DejaVu Sans;
// QPdfWriter embeds the glyphs it uses, so the file reads the same on a
// machine without the fonts.
#pragma once

#include "core/results/ChainEvent.h"
#include "core/results/RunRecord.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QSizeF;
class QTextDocument;

class RunReport {
    Q_DECLARE_TR_FUNCTIONS(RunReport)

public:
    // The profile key of the lab's header text (several lines allowed).
    static inline const QString kHeaderKey = QStringLiteral("Reports/Header");

    explicit RunReport(std::vector<RunRecord> runs);

    void setHeader(const QString& header) { m_header = header; }
    const QString& header() const { return m_header; }
    // The signatures of the runs, from whoever holds the store, each run's
    // in the order they were given.
    void setSignatures(const std::vector<ChainEvent>& signatures);

    // The pages: one per run (one saying there is none for no runs).
    int pageCount() const;
    // Page `index` as HTML.
    QString pageHtml(std::size_t index) const;

    // Writes the report to a PDF file (A4); false with the reason when it
    // could not be written.
    bool writePdf(const QString& path, QString* error) const;
    // Prints the report on a printer the user chose (after QPrintDialog).
    void print(QPrinter* printer) const;

private:
    void render(QPagedPaintDevice* device) const;
    // Lays `document` out to fill a page of `page` points and returns the
    // scale at which it fits the page's height.
    static double fitToPage(QTextDocument& document, const QSizeF& page);
    QString runHtml(const RunRecord& run) const;

    std::vector<RunRecord> m_runs;
    QString m_header;
    QHash<QString, std::vector<ChainEvent>> m_signatures; // by run id
};
