/*
 * Holds the program's texts in a table built at compile time and finds them by number with a
 * binary search. loadText gives the text as written; loadQString takes the same text and passes it
 * through the installed translator. The text itself is the translation key, so entries with equal
 * texts, such as 2000 and 57345, share one translation.
 */
#include "core/text/Strings.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <utility>

namespace {
using Entry = std::pair<int, std::string_view>;

// Kept sorted by number.
constexpr std::array kTable = {
    Entry{128, "ZELV"},
    Entry{129, "\n测定单元\n\n\n\n测定单元.document\n测定单元 Document"},
    Entry{2000, QT_TRANSLATE_NOOP("TextTable", "就绪")},
    Entry{2001, QT_TRANSLATE_NOOP("TextTable", "调光栅")},
    Entry{2002, QT_TRANSLATE_NOOP("TextTable", "提升液体")},
    Entry{2003, QT_TRANSLATE_NOOP("TextTable", "上检测点正常")},
    Entry{2004, QT_TRANSLATE_NOOP("TextTable", "液体回落")},
    Entry{2005, QT_TRANSLATE_NOOP("TextTable", "计时")},
    Entry{2006, QT_TRANSLATE_NOOP("TextTable", "计时结束")},
    Entry{2007, QT_TRANSLATE_NOOP("TextTable", "一次测试结束")},
    Entry{2300, QT_TRANSLATE_NOOP("TextTable", "上光路异常")},
    Entry{2301, QT_TRANSLATE_NOOP("TextTable", "下光路异常")},
    Entry{2302, QT_TRANSLATE_NOOP("TextTable", "气泵异常")},
    Entry{2303, QT_TRANSLATE_NOOP("TextTable", "上检测点异常")},
    Entry{2304, QT_TRANSLATE_NOOP("TextTable", "下检测点异常")},
    Entry{2305, QT_TRANSLATE_NOOP("TextTable", "上光路到零")},
    Entry{2306, QT_TRANSLATE_NOOP("TextTable", "下光路到零")},
    Entry{32771, QT_TRANSLATE_NOOP("TextTable", "串口参数")},
    Entry{32772, QT_TRANSLATE_NOOP("TextTable", "邻二氯苯1：1")},
    Entry{32773, QT_TRANSLATE_NOOP("TextTable", "国标1:1")},
    Entry{32774, QT_TRANSLATE_NOOP("TextTable", "涤纶2:3")},
    Entry{32775, QT_TRANSLATE_NOOP("TextTable", "聚氯乙烯测定")},
    Entry{32776, QT_TRANSLATE_NOOP("TextTable", "删除粘度管号")},
    Entry{57344, "ZELV"},
    Entry{57345, QT_TRANSLATE_NOOP("TextTable", "就绪")},
    Entry{57600, QT_TRANSLATE_NOOP("TextTable", "建立新文档\n新建")},
    Entry{57601, QT_TRANSLATE_NOOP("TextTable", "打开一个现有文档\n打开")},
    Entry{57603, QT_TRANSLATE_NOOP("TextTable", "保存活动文档\n保存")},
    Entry{57634, QT_TRANSLATE_NOOP("TextTable", "复制被选对象并将其置于剪贴板上\n复制")},
    Entry{57635, QT_TRANSLATE_NOOP("TextTable", "剪切被选对象并将其置于剪贴板上\n剪切")},
    Entry{57637, QT_TRANSLATE_NOOP("TextTable", "插入剪贴板内容\n粘贴")},
    Entry{57649, QT_TRANSLATE_NOOP("TextTable", "将图标排列在窗口底部\n排列图标")},
    Entry{57650, QT_TRANSLATE_NOOP("TextTable", "排列窗口成相互重叠\n层叠窗口")},
    Entry{57651, QT_TRANSLATE_NOOP("TextTable", "排列窗口成互不重叠\n平铺窗口")},
    Entry{57664, QT_TRANSLATE_NOOP("TextTable", "显示程序信息，版本号和版权\n关于")},
    Entry{57665, QT_TRANSLATE_NOOP("TextTable", "退出应用程序；提示保存文档\n退出")},
    Entry{57670, QT_TRANSLATE_NOOP("TextTable", "帮助文件")},
    Entry{59137, QT_TRANSLATE_NOOP("TextTable", "大写")},
    Entry{59138, QT_TRANSLATE_NOOP("TextTable", "数字")},
    Entry{59139, QT_TRANSLATE_NOOP("TextTable", "滚动")},
    Entry{59392, QT_TRANSLATE_NOOP("TextTable", "显示或隐藏工具栏\n显隐工具栏")},
    Entry{59393, QT_TRANSLATE_NOOP("TextTable", "显示或隐藏状态栏\n显隐状态栏")},
};

// Stops the build when an entry is out of order, since the binary search could then miss numbers
// that are present. Equal numbers pass this check, and loadText would return the first of them.
static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));
} // namespace

std::string_view loadText(int id) {
    // Finds the first entry whose number is not below id, which need not be id itself: 57602 lands
    // on 57603 and gives an empty view. A number above 59393 lands on end(), so that is tested
    // before the entry is read. A fault status 9 is asked for as 2291 + 9 = 2300 and matches
    // exactly.
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                                     [](const Entry& e, int key) { return e.first < key; });
    return it != kTable.end() && it->first == id ? it->second : std::string_view{};
}

QString loadQString(int id) {
    const std::string_view text = loadText(id);
    // A number without an entry ends here as a null QString, because its view points at no literal
    // that could be translated.
    if (text.empty())
        return {};
    // The table's texts end in NUL (they are literals), as translate() wants.
    return QCoreApplication::translate("TextTable", text.data());
}
