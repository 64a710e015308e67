/*
 * Builds a laboratory report from run records as HTML, one page per run, and paints it on a PDF
 * writer or a printer. Both outputs go through render, which takes each page from pageHtml, has
 * QTextDocument lay it out and scales it with fitToPage to stay on one sheet. runHtml puts a page
 * together from small table helpers. Header and signatures are read while the pages are built, so
 * they must be set before that.
 */
#include "reports/RunReport.h"

#include "reports/ReportTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {
// Latin letters and digits from DejaVu Sans, the rest from Noto Sans CJK SC:
// Qt's PDF writer maps some of the CJK font's Latin glyphs (digits amid other
// text) to no character, so a report set in it alone prints its run ids and
// ports but they cannot be searched or copied.
const QStringList kFontFamilies = {QStringLiteral("DejaVu Sans"),
                                   QStringLiteral("Noto Sans CJK SC")};

// Lets a sample number such as A<5 print as typed instead of opening a tag. heading and row escape
// their own arguments, so callers hand them plain text.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// A section's heading and the start of its table.
QString heading(const QString& title) {
    // The table is left open: the caller adds the rows and then the closing tag.
    return QStringLiteral("<h2>%1</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">")
        .arg(esc(title));
}

// Both texts go into one arg call; with two chained calls, a label containing %2 would take in the
// value as well.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><th align=\"left\" width=\"30%\">%1</th><td>%2</td></tr>")
        .arg(esc(label), esc(value));
}

// The class names fail and header must match those runHtml writes into its tags.
const char kStyle[] = "body { font-size: 10pt; }"
                      "h1 { font-size: 15pt; text-align: center; }"
                      "h2 { font-size: 12pt; }"
                      "table { border-collapse: collapse; }"
                      "th, td { padding: 3px; }"
                      ".fail { color: #c00000; font-weight: bold; }"
                      ".header { text-align: center; font-size: 11pt; }";
} // namespace

RunReport::RunReport(std::vector<RunRecord> runs) : m_runs(std::move(runs)) {}

// Replaces the earlier set as a whole. Signatures of runs outside the report are kept but do not
// appear on a page.
void RunReport::setSignatures(const std::vector<ChainEvent>& signatures) {
    m_signatures.clear();
    for (const ChainEvent& signature : signatures)
        m_signatures[signature.runId].push_back(signature);
}

QString RunReport::runHtml(const RunRecord& run) const {
    QString html;
    // Escaped first, then the line ends become breaks; the other way round the break tags would be
    // printed as text.
    if (!m_header.isEmpty())
        html += QStringLiteral("<p class=\"header\">%1</p>")
                    .arg(esc(m_header).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // A mode other than blank is reported as a sample run.
    const bool blank = run.mode == QLatin1String("blank");
    html += QStringLiteral("<h1>%1</h1>").arg(esc(blank ? tr("空白测定报告") : tr("粘度检验报告")));

    html += heading(tr("运行"));
    html += row(tr("样品号"), blank ? tr("(空白)") : run.sample);
    html += row(tr("粘度管号"), run.tube);
    html += row(tr("测定方法"), methodName(run.method));
    // Translated before the values go in, so a translation may put the three parts in another
    // order.
    html += row(tr("工作站"),
                tr("%1  端口 %2  单元 %3").arg(run.host, run.port, QString::number(run.unit)));
    // The report block's own time where the run wrote one.
    html += row(tr("测定时间"),
                run.reportMinute.isEmpty() ? localTimeText(run.recordedAt) : run.reportMinute);
    html += row(tr("结束方式"), endReasonText(run.endReason));
    html += row(tr("操作员"), run.operatorName);
    html += row(tr("运行编号"), run.runId);
    if (!run.reportFile.isEmpty())
        html += row(tr("报告文件"), run.reportFile);
    if (run.imported)
        html += row(tr("来源"), tr("由旧报告文件导入"));
    html += QStringLiteral("</table>");

    html += heading(tr("流出时间 (s)")) + QStringLiteral("<tr><th></th>");
    // Both rows share one column count, so their cells line up under the numbers. With 2 warm-ups
    // and 5 timed runs there are 5 columns, and the warm-up row ends in 3 empty cells; with no
    // times the 1 keeps a single empty column.
    const std::size_t columns = std::max<std::size_t>({run.warmups.size(), run.times.size(), 1});
    for (std::size_t i = 0; i < columns; ++i)
        html += QStringLiteral("<th>%1</th>").arg(i + 1);
    html += QStringLiteral("</tr>");
    const auto timesRow = [&](const QString& label, const std::vector<float>& times) {
        QString r = QStringLiteral("<tr><th align=\"left\">%1</th>").arg(esc(label));
        for (std::size_t i = 0; i < columns; ++i)
            r += QStringLiteral("<td align=\"right\">%1</td>")
                     .arg(i < times.size() ? figureText(ReportFigure::FlowTime, times[i])
                                           : QString());
        return r + QStringLiteral("</tr>");
    };
    html += timesRow(tr("预热"), run.warmups);
    html += timesRow(tr("测定"), run.times);
    html += QStringLiteral("</table>");

    html += heading(tr("结果"));
    html += row(tr("平均时间 (s)"), figureText(ReportFigure::FlowTime, run.average));
    if (!blank) {
        html += row(tr("空白时间 (s)"), figureText(ReportFigure::BlankTime, run.blankTime));
        html += row(tr("样品重量 (g)"), figureText(ReportFigure::SampleWeight, run.weight));
        // Not in the report file; four decimals, as the results window shows it.
        html += row(tr("相对粘度 ηr"), run.relativeViscosity
                                           ? QString::number(double(*run.relativeViscosity), 'f', 4)
                                           : QStringLiteral("—"));
        // Label and figure both follow from the method, so the unit in the label fits the number.
        html += row(resultName(run.method), figureText(resultFigure(run.method), run.result));
        if (resultFigure(run.method) == ReportFigure::ViscosityNumber) {
            html += row(tr("K值"), figureText(ReportFigure::KValue, run.kValue));
            html += row(tr("平均聚合度"), figureText(ReportFigure::PolyDegree, run.polymerisation));
        }
    }
    html += QStringLiteral("</table>");

    if (!run.checks.empty()) {
        html += heading(tr("有效性检验")) +
                QStringLiteral("<tr><th align=\"left\">%1</th><th>%2</th><th>%3</th>"
                               "<th>%4</th></tr>")
                    .arg(esc(tr("检验")), esc(tr("判定")), esc(tr("测得值")), esc(tr("限值")));
        for (const RunCheck& check : run.checks)
            html += QStringLiteral("<tr><td>%1</td><td align=\"center\"%2>%3</td>"
                                   "<td align=\"right\">%4</td><td align=\"right\">%5</td></tr>")
                        .arg(esc(checkName(check.name)),
                             check.ok ? QString() : QStringLiteral(" class=\"fail\""),
                             check.ok ? tr("合格") : tr("不合格"),
                             esc(checkValueText(check, run.method)),
                             esc(checkLimitText(check, run.method)));
        html += QStringLiteral("</table>");
    }

    // Corrections: the one this run makes, and those made to it in the selection.
    QString corrections;
    // The correcting run is a record of its own, so its operator is the one who made the
    // correction.
    if (!run.corrects.isEmpty())
        corrections += row(tr("更正运行"), run.corrects) +
                       row(tr("更正原因"), run.correctionReason) +
                       row(tr("更正人"), run.operatorName);
    // Looks only through the runs of this report: a later correction shows in a selection that
    // holds it, not when the run is reported alone.
    for (const RunRecord& other : m_runs)
        if (other.corrects == run.runId)
            corrections += row(tr("已被更正"),
                               QStringLiteral("%1 (%2, %3)")
                                   .arg(other.runId, other.correctionReason, other.operatorName));
    // The rows are gathered first so that a run without corrections gets no empty section.
    if (!corrections.isEmpty())
        html += heading(tr("更正")) + corrections + QStringLiteral("</table>");

    if (const auto found = m_signatures.constFind(run.runId);
        found != m_signatures.cend() && !found->empty()) {
        html += heading(tr("签名")) +
                QStringLiteral("<tr><th align=\"left\">%1</th><th align=\"left\">%2</th>"
                               "<th align=\"left\">%3</th><th align=\"left\">%4</th></tr>")
                    .arg(esc(tr("签名人")), esc(tr("时间")), esc(tr("含义")), esc(tr("原因")));
        for (const ChainEvent& signature : *found)
            html += QStringLiteral("<tr><td>%1 (%2)</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                        .arg(esc(signature.fullName), esc(signature.userName),
                             esc(localTimeText(signature.recordedAt)),
                             esc(meaningText(signature.meaning)), esc(signature.reason));
        html += QStringLiteral("</table>");
    }

    html += QStringLiteral("<p><br><br>%1 ____________ &nbsp;&nbsp;&nbsp; %2 ____________"
                           " &nbsp;&nbsp;&nbsp; %3 ____________</p>")
                .arg(esc(tr("检验员:")), esc(tr("审核员:")), esc(tr("日期:")));
    return html;
}

QString RunReport::pageHtml(std::size_t index) const {
    // Page 0 of an empty report relies on this bounds check to show the notice.
    const QString body = index < m_runs.size()
                             ? runHtml(m_runs[index])
                             : QStringLiteral("<p>%1</p>").arg(esc(tr("没有符合条件的运行。")));
    // Style and body are filled in together, so percent signs in the finished body are left alone.
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(QLatin1String(kStyle), body);
}

int RunReport::pageCount() const {
    return int(std::max<std::size_t>(m_runs.size(), 1));
}

void RunReport::render(QPagedPaintDevice* device) const {
    QFont font;
    font.setFamilies(kFontFamilies);
    font.setPointSizeF(10);
    // Laid out in points, then scaled to the device.
    const QRectF page = device->pageLayout().paintRect(QPageLayout::Point);
    // The painter ends when render returns, which completes the PDF before writePdf closes the
    // file.
    QPainter painter(device);
    // At 300 dpi the factor is 300 / 72, about 4.17 dots to a point.
    const double deviceScale = double(device->logicalDpiX()) / 72.0;
    painter.scale(deviceScale, deviceScale);
    for (int p = 0; p < pageCount(); ++p) {
        // The device starts with its first page open; asking for one at page 0 too would put a
        // blank sheet in front.
        if (p > 0)
            device->newPage();
        QTextDocument document;
        document.setDefaultFont(font);
        document.setHtml(pageHtml(std::size_t(p)));
        const double scale = fitToPage(document, page.size());
        // Without the restore the factors would multiply: 0.8 followed by 0.9 would draw the
        // second page at 0.72.
        painter.save();
        painter.scale(scale, scale);
        document.drawContents(&painter);
        painter.restore();
    }
}

double RunReport::fitToPage(QTextDocument& document, const QSizeF& page) {
    // A run with many checks and corrections, or a long header, is set
    // smaller rather than run over onto a second page: a run is one page.
    // Laid out wider by the factor it is scaled down, the text still fills
    // the page's width; that makes it shorter again, hence a few passes.
    double scale = 1;
    for (int pass = 0; pass < 4; ++pass) {
        document.setTextWidth(page.width() / scale);
        const double height = document.size().height();
        if (height * scale <= page.height())
            return scale;
        // Reached only when the text is too tall, so the scale shrinks with each pass. A page 750
        // high and text 1000 high give 0.75; if the wider layout comes to 850, then 850 x 0.75 =
        // 637.5 fits and the next pass returns 0.75.
        scale = page.height() / height;
    }
    document.setTextWidth(page.width() / scale);
    // If the text is still too tall after the last pass, the height decides, and the lines then
    // end short of the page's full width.
    return std::min(scale, page.height() / document.size().height());
}

// error must point to a string; it is written only on failure.
bool RunReport::writePdf(const QString& path, QString* error) const {
    if (!QFileInfo(path).absoluteDir().exists()) {
        *error = QStringLiteral("no folder %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    {
        // The writer has its own block so that it is gone before its file is closed.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // A4 is 210 x 297 mm, so 174 x 267 mm remain, about 493 x 757 points. Set before render,
        // which reads page and resolution when it starts.
        writer.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("zelv"));
        writer.setTitle(tr("粘度检验报告"));
        render(&writer);
    }
    file.close();
    // Asked after the close, because bytes still buffered are written only then.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The printer's own page and resolution apply, so a run may be scaled differently than in the PDF.
void RunReport::print(QPrinter* printer) const {
    render(printer);
}
