#include "reports/RunReport.h"

#include "reports/ReportTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>
#include <cmath>

namespace {
// Latin letters and digits from DejaVu Sans, the rest from Noto Sans CJK SC:
// Qt's PDF writer maps some of the CJK font's Latin glyphs (digits amid other
// text) to no character, so a report set in it alone prints its run ids and
// ports but they cannot be searched or copied.
const QStringList kFontFamilies = {QStringLiteral("DejaVu Sans"),
                                   QStringLiteral("Noto Sans CJK SC")};

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

QString number(const std::optional<float>& value, int decimals) {
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    return QString::number(double(*value), 'f', decimals);
}

QString checkValue(const RunCheck& check) {
    if (!check.value)
        return QStringLiteral("—");
    return QString::number(*check.value, 'g', 6);
}

QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><th align=\"left\" width=\"30%\">%1</th><td>%2</td></tr>")
        .arg(esc(label), esc(value));
}

QString localTime(const QString& recordedAt) {
    const QDateTime time = QDateTime::fromString(recordedAt, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : recordedAt;
}

QString endReasonText(const QString& reason) {
    if (reason == RunRecord::kEndResult)
        return QStringLiteral("有结果");
    if (reason == RunRecord::kEndStopped)
        return QStringLiteral("已停止");
    if (reason == RunRecord::kEndFault)
        return QStringLiteral("故障");
    if (reason == RunRecord::kEndRejected)
        return QStringLiteral("结果无效");
    if (reason == RunRecord::kEndLineLost)
        return QStringLiteral("通信中断");
    return reason;
}

const char kStyle[] = "body { font-size: 10pt; }"
                      "h1 { font-size: 15pt; text-align: center; }"
                      "h2 { font-size: 12pt; }"
                      "table { border-collapse: collapse; }"
                      "th, td { padding: 3px; }"
                      ".fail { color: #c00000; font-weight: bold; }"
                      ".header { text-align: center; font-size: 11pt; }";
} // namespace

RunReport::RunReport(std::vector<RunRecord> runs) : m_runs(std::move(runs)) {}

QString RunReport::runHtml(const RunRecord& run) const {
    QString html;
    if (!m_header.isEmpty())
        html += QStringLiteral("<p class=\"header\">%1</p>")
                    .arg(esc(m_header).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    const bool blank = run.mode == QLatin1String("blank");
    html += QStringLiteral("<h1>%1</h1>")
                .arg(blank ? QStringLiteral("空白测定报告") : QStringLiteral("粘度检验报告"));

    html += QStringLiteral("<h2>运行</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">");
    html += row(QStringLiteral("样品编号"), blank ? QStringLiteral("(空白)") : run.sample);
    html += row(QStringLiteral("粘度管"), run.tube);
    html += row(QStringLiteral("测定方法"), methodName(run.method));
    html += row(
        QStringLiteral("工作站"),
        QStringLiteral("%1  端口 %2  单元 %3").arg(run.host, run.port, QString::number(run.unit)));
    html += row(QStringLiteral("记录时间"), localTime(run.recordedAt));
    html += row(QStringLiteral("结束方式"), endReasonText(run.endReason));
    html += row(QStringLiteral("操作员"), run.operatorName);
    html += row(QStringLiteral("运行编号"), run.runId);
    if (!run.reportFile.isEmpty())
        html += row(QStringLiteral("报告文件"), run.reportFile);
    if (run.imported)
        html += row(QStringLiteral("来源"), QStringLiteral("由旧报告文件导入"));
    html += QStringLiteral("</table>");

    html +=
        QStringLiteral("<h2>流出时间 (s)</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">"
                       "<tr><th></th>");
    const std::size_t columns = std::max<std::size_t>({run.warmups.size(), run.times.size(), 1});
    for (std::size_t i = 0; i < columns; ++i)
        html += QStringLiteral("<th>%1</th>").arg(i + 1);
    html += QStringLiteral("</tr>");
    const auto timesRow = [&](const QString& label, const std::vector<float>& times) {
        QString r = QStringLiteral("<tr><th align=\"left\">%1</th>").arg(esc(label));
        for (std::size_t i = 0; i < columns; ++i)
            r += QStringLiteral("<td align=\"right\">%1</td>")
                     .arg(i < times.size() ? QString::number(double(times[i]), 'f', 2) : QString());
        return r + QStringLiteral("</tr>");
    };
    html += timesRow(QStringLiteral("预热"), run.warmups);
    html += timesRow(QStringLiteral("计时"), run.times);
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h2>结果</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">");
    html += row(QStringLiteral("平均流出时间 (s)"), number(run.average, 2));
    if (!blank) {
        html += row(QStringLiteral("空白时间 t0 (s)"), number(run.blankTime, 2));
        html += row(QStringLiteral("样品质量 (g)"), number(run.weight, 4));
        html += row(QStringLiteral("相对粘度 ηr"), number(run.relativeViscosity, 4));
        html += row(resultName(run.method), number(run.result, 4));
        if (run.method == 4) {
            html += row(QStringLiteral("K 值"), number(run.kValue, 2));
            html += row(QStringLiteral("聚合度"), number(run.polymerisation, 0));
        }
    }
    html += QStringLiteral("</table>");

    if (!run.checks.empty()) {
        html += QStringLiteral(
            "<h2>有效性检查</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">"
            "<tr><th align=\"left\">检查</th><th>判定</th><th>测得值</th>"
            "<th>限值</th></tr>");
        for (const RunCheck& check : run.checks)
            html += QStringLiteral("<tr><td>%1</td><td align=\"center\"%2>%3</td>"
                                   "<td align=\"right\">%4</td><td align=\"right\">%5</td></tr>")
                        .arg(esc(checkName(check.name)),
                             check.ok ? QString() : QStringLiteral(" class=\"fail\""),
                             check.ok ? QStringLiteral("通过") : QStringLiteral("不通过"),
                             esc(checkValue(check)), esc(check.limit));
        html += QStringLiteral("</table>");
    }

    // Corrections: the one this run makes, and those made to it in the selection.
    QString corrections;
    if (!run.corrects.isEmpty())
        corrections += row(QStringLiteral("更正运行"), run.corrects) +
                       row(QStringLiteral("更正原因"), run.correctionReason) +
                       row(QStringLiteral("更正人"), run.operatorName);
    for (const RunRecord& other : m_runs)
        if (other.corrects == run.runId)
            corrections += row(QStringLiteral("已被更正"),
                               QStringLiteral("%1 (%2, %3)")
                                   .arg(other.runId, other.correctionReason, other.operatorName));
    if (!corrections.isEmpty())
        html +=
            QStringLiteral("<h2>更正</h2><table width=\"100%\" border=\"1\" cellspacing=\"0\">") +
            corrections + QStringLiteral("</table>");

    html += QStringLiteral("<p><br><br>检验员: ____________ &nbsp;&nbsp;&nbsp; 审核员: ____________"
                           " &nbsp;&nbsp;&nbsp; 日期: ____________</p>");
    return html;
}

QString RunReport::html() const {
    QString html =
        QStringLiteral("<html><head><style>%1</style></head><body>").arg(QLatin1String(kStyle));
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (i > 0)
            html += QStringLiteral("<p style=\"page-break-before: always\"></p>");
        html += runHtml(m_runs[i]);
    }
    if (m_runs.empty())
        html += QStringLiteral("<p>没有符合条件的运行。</p>");
    return html + QStringLiteral("</body></html>");
}

void RunReport::render(QPagedPaintDevice* device, QTextDocument& document) const {
    QFont font;
    font.setFamilies(kFontFamilies);
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setHtml(html());
    // Lay the text out on the page in points, then scale to the device.
    const QPageLayout layout = device->pageLayout();
    const QRectF page = layout.paintRect(QPageLayout::Point);
    document.setPageSize(page.size());
    QPainter painter(device);
    const double scale = double(device->logicalDpiX()) / 72.0;
    painter.scale(scale, scale);
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            device->newPage();
        painter.save();
        painter.translate(0, -page.height() * p);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page.height() * p, page.width(), page.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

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
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("zelv"));
        writer.setTitle(QStringLiteral("粘度检验报告"));
        QTextDocument document;
        render(&writer, document);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void RunReport::print(QPrinter* printer) const {
    QTextDocument document;
    render(printer, document);
}
