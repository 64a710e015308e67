/*
 * Builds the JSON of texts for the lab page and switches the program between Chinese and English
 * around it. Each table row pairs a key with a Chinese text, and that text is also what the
 * translation is looked up by, so rewording it means updating the translation as well. pageTexts()
 * asks for each text through whatever translators are installed at that moment, so a LabLanguage
 * has to exist before the call and live until it returns. Where no translation is found, the
 * Chinese text itself comes out.
 */
#include "lab/LabTexts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
struct PageText {
    // Read as Latin-1 in pageTexts(), so keys stay plain ASCII. A key used twice would leave the
    // later row's text in the JSON, as an insert replaces the earlier value.
    const char* key;
    // A struct of its own because QT_TRANSLATE_NOOP3 expands to a braced pair of source and
    // comment, which fills it whole. QT_TRANSLATE_NOOP expands to the bare text, so those rows
    // bring their own inner braces and leave the comment null.
    struct {
        const char* source;
        const char* comment = nullptr; // tells apart texts alike in Chinese, not in English
    } text;
};

// The page's texts. The keys are the page's; the texts go through the
// translation under the context "LabPage".
constexpr PageText kPageTexts[] = {
    {"title", {QT_TRANSLATE_NOOP("LabPage", "QDV-2 实验室总览")}},
    {"serverTime", {QT_TRANSLATE_NOOP("LabPage", "服务器时间 %1")}},
    {"connecting", {QT_TRANSLATE_NOOP("LabPage", "正在连接…")}},
    {"live", {QT_TRANSLATE_NOOP("LabPage", "实时")}},
    {"connectionLost", {QT_TRANSLATE_NOOP("LabPage", "连接中断，正在重连…")}},
    {"storeUnreachable", {QT_TRANSLATE_NOOP("LabPage", "结果库不可达")}},
    {"stationsHeading", {QT_TRANSLATE_NOOP("LabPage", "工作站")}},
    {"noStations", {QT_TRANSLATE_NOOP("LabPage", "尚无工作站发布状态")}},
    {"online", {QT_TRANSLATE_NOOP("LabPage", "在线")}},
    {"offline", {QT_TRANSLATE_NOOP("LabPage", "离线")}},
    {"lastSeen", {QT_TRANSLATE_NOOP("LabPage", "最后在线 %1")}},
    {"unitName", {QT_TRANSLATE_NOOP("LabPage", "单元 %1")}},
    {"unitAbsent", {QT_TRANSLATE_NOOP("LabPage", "未接入")}},
    {"unitIdle", {QT_TRANSLATE_NOOP("LabPage", "空闲")}},
    {"unitRunning", {QT_TRANSLATE_NOOP("LabPage", "运行中")}},
    {"progressWarmup", {QT_TRANSLATE_NOOP("LabPage", "预热 %1/%2")}},
    {"progressTimed", {QT_TRANSLATE_NOOP("LabPage", "计时 %1/%2")}},
    {"flowTime", {QT_TRANSLATE_NOOP("LabPage", "流出时间")}},
    {"seconds", {QT_TRANSLATE_NOOP("LabPage", "%1 s")}},
    {"operator", {QT_TRANSLATE_NOOP("LabPage", "操作员")}},
    {"none", {QT_TRANSLATE_NOOP("LabPage", "无")}},
    {"noFigure", {QT_TRANSLATE_NOOP("LabPage", "无结果")}},
    {"resultsHeading", {QT_TRANSLATE_NOOP("LabPage", "最新结果")}},
    {"filterFrom", {QT_TRANSLATE_NOOP("LabPage", "起始日期")}},
    {"filterTo", {QT_TRANSLATE_NOOP("LabPage", "截止日期")}},
    {"filterTube", {QT_TRANSLATE_NOOP("LabPage", "粘度管")}},
    {"filterSample", {QT_TRANSLATE_NOOP("LabPage", "样品号")}},
    {"filterUnit", {QT_TRANSLATE_NOOP("LabPage", "单元")}},
    {"filterMode", {QT_TRANSLATE_NOOP("LabPage", "方式")}},
    {"filterFailed", {QT_TRANSLATE_NOOP("LabPage", "仅不合格")}},
    {"filterReset", {QT_TRANSLATE_NOOP("LabPage", "清除")}},
    {"any", {QT_TRANSLATE_NOOP("LabPage", "全部")}},
    {"modeSample", {QT_TRANSLATE_NOOP("LabPage", "样品")}},
    {"modeBlank", {QT_TRANSLATE_NOOP("LabPage", "空白")}},
    {"downloadCsv", {QT_TRANSLATE_NOOP("LabPage", "下载 CSV")}},
    {"colTime", {QT_TRANSLATE_NOOP("LabPage", "时间")}},
    {"colStation", QT_TRANSLATE_NOOP3("LabPage", "工作站", "a table's column")},
    {"colUnit", {QT_TRANSLATE_NOOP("LabPage", "单元")}},
    {"colMode", {QT_TRANSLATE_NOOP("LabPage", "方式")}},
    {"colTube", {QT_TRANSLATE_NOOP("LabPage", "粘度管")}},
    {"colSample", {QT_TRANSLATE_NOOP("LabPage", "样品号")}},
    {"colResult", {QT_TRANSLATE_NOOP("LabPage", "结果")}},
    {"colChecks", {QT_TRANSLATE_NOOP("LabPage", "检查")}},
    {"colOperator", {QT_TRANSLATE_NOOP("LabPage", "操作员")}},
    {"colReview", {QT_TRANSLATE_NOOP("LabPage", "审核状态")}},
    {"checksPassed", {QT_TRANSLATE_NOOP("LabPage", "合格")}},
    {"check_repeatability", {QT_TRANSLATE_NOOP("LabPage", "重复性")}},
    {"check_relative_viscosity", {QT_TRANSLATE_NOOP("LabPage", "相对粘度")}},
    {"check_blank_age", {QT_TRANSLATE_NOOP("LabPage", "空白时效")}},
    {"check_control", {QT_TRANSLATE_NOOP("LabPage", "质控")}},
    {"noRuns", {QT_TRANSLATE_NOOP("LabPage", "没有符合条件的结果")}},
    {"loadFailed", {QT_TRANSLATE_NOOP("LabPage", "读取失败：%1")}},
    {"pendingHeading", {QT_TRANSLATE_NOOP("LabPage", "待审核")}},
    {"noPending", {QT_TRANSLATE_NOOP("LabPage", "没有待审核的结果")}},
    {"review_unreviewed", {QT_TRANSLATE_NOOP("LabPage", "未审核")}},
    {"review_reviewed", {QT_TRANSLATE_NOOP("LabPage", "已审核")}},
    {"review_approved", {QT_TRANSLATE_NOOP("LabPage", "已批准")}},
    {"review_rejected", {QT_TRANSLATE_NOOP("LabPage", "已拒绝")}},
    {"blanksHeading", {QT_TRANSLATE_NOOP("LabPage", "空白时效")}},
    {"blanksLimit", {QT_TRANSLATE_NOOP("LabPage", "时限 %1 小时")}},
    {"colBlankTime", {QT_TRANSLATE_NOOP("LabPage", "空白时间")}},
    {"colMeasuredAt", {QT_TRANSLATE_NOOP("LabPage", "测定时间")}},
    {"colAge", {QT_TRANSLATE_NOOP("LabPage", "已过")}},
    {"hours", {QT_TRANSLATE_NOOP("LabPage", "%1 小时")}},
    {"noBlanks", {QT_TRANSLATE_NOOP("LabPage", "尚无空白")}},
    {"chartsHeading", {QT_TRANSLATE_NOOP("LabPage", "图表")}},
    {"chartBlank", {QT_TRANSLATE_NOOP("LabPage", "各管空白时间")}},
    {"chartResult", {QT_TRANSLATE_NOOP("LabPage", "产品结果控制图")}},
    {"chartByPrefix", {QT_TRANSLATE_NOOP("LabPage", "样品号前缀")}},
    {"chartBySample", {QT_TRANSLATE_NOOP("LabPage", "样品号")}},
    {"chartResultHint", {QT_TRANSLATE_NOOP("LabPage", "输入样品号或前缀以显示结果控制图")}},
    {"chartSpread", {QT_TRANSLATE_NOOP("LabPage", "流出时间离散")}},
    {"chartUnavailable", {QT_TRANSLATE_NOOP("LabPage", "图表不可用")}},
};

// Loads the English texts on the first call and hands out the same object afterwards. The first
// call must come after the application object exists, since that becomes the parent and deletes
// the translator at its end. A failed load is warned about once and not tried again: the
// translator stays empty, finds nothing, and the texts remain Chinese.
QTranslator* englishTranslator() {
    static QTranslator* translator = [] {
        auto* loaded = new QTranslator(QCoreApplication::instance());
        if (!loaded->load(QStringLiteral(":/i18n/zelv_en.qm")))
            qWarning("The English translation is not built into this program");
        return loaded;
    }();
    return translator;
}
} // namespace

// Nothing is cached, so two calls under different languages give different texts. Placeholders
// such as %1 go out unfilled.
QJsonObject pageTexts() {
    QJsonObject texts;
    // The comment takes part in the lookup: stationsHeading and colStation share one Chinese text,
    // and the comment on the second lets English use another word for it.
    for (const PageText& text : kPageTexts)
        texts.insert(QLatin1String(text.key),
                     QCoreApplication::translate("LabPage", text.text.source, text.text.comment));
    return texts;
}

// Chinese installs nothing, because the source texts are Chinese already. Translators belong to
// the whole application, so while an English scope lives, translate() calls elsewhere in the
// program see it too. Scopes share one translator object, so the end of an inner scope would take
// English away from the outer one.
LabLanguage::LabLanguage(Language language) {
    if (language == Language::English)
        m_installed = QCoreApplication::installTranslator(englishTranslator());
}

// Removes the translator only if this scope's install succeeded; a Chinese scope leaves the
// installed translators as they are.
LabLanguage::~LabLanguage() {
    if (m_installed)
        QCoreApplication::removeTranslator(englishTranslator());
}
