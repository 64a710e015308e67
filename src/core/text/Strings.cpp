#include "core/text/Strings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
using Entry = std::pair<int, std::string_view>;

// Kept sorted by number.
constexpr std::array kTable = {
    Entry{128, "ZELV"},
    Entry{129, "\n测定单元\n\n\n\n测定单元.document\n测定单元 Document"},
    Entry{2000, "就绪"},
    Entry{2001, "调光栅"},
    Entry{2002, "提升液体"},
    Entry{2003, "上检测点正常"},
    Entry{2004, "液体回落"},
    Entry{2005, "计时"},
    Entry{2006, "计时结束"},
    Entry{2007, "一次测试结束"},
    Entry{2300, "上光路异常"},
    Entry{2301, "下光路异常"},
    Entry{2302, "气泵异常"},
    Entry{2303, "上检测点异常"},
    Entry{2304, "下检测点异常"},
    Entry{2305, "上光路到零"},
    Entry{2306, "下光路到零"},
    Entry{32771, "串口参数"},
    Entry{32772, "邻二氯苯1：1"},
    Entry{32773, "国标1:1"},
    Entry{32774, "涤纶2:3"},
    Entry{32775, "聚氯乙烯测定"},
    Entry{32776, "删除粘度管号"},
    Entry{57344, "ZELV"},
    Entry{57345, "就绪"},
    Entry{57600, "建立新文档\n新建"},
    Entry{57601, "打开一个现有文档\n打开"},
    Entry{57603, "保存活动文档\n保存"},
    Entry{57634, "复制被选对象并将其置于剪贴板上\n复制"},
    Entry{57635, "剪切被选对象并将其置于剪贴板上\n剪切"},
    Entry{57637, "插入剪贴板内容\n粘贴"},
    Entry{57649, "将图标排列在窗口底部\n排列图标"},
    Entry{57650, "排列窗口成相互重叠\n层叠窗口"},
    Entry{57651, "排列窗口成互不重叠\n平铺窗口"},
    Entry{57664, "显示程序信息，版本号和版权\n关于"},
    Entry{57665, "退出应用程序；提示保存文档\n退出"},
    Entry{57670, "帮助文件"},
    Entry{59137, "大写"},
    Entry{59138, "数字"},
    Entry{59139, "滚动"},
    Entry{59392, "显示或隐藏工具栏\n显隐工具栏"},
    Entry{59393, "显示或隐藏状态栏\n显隐状态栏"},
};

static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));
} // namespace

std::string_view loadText(int id) {
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                                     [](const Entry& e, int key) { return e.first < key; });
    return it != kTable.end() && it->first == id ? it->second : std::string_view{};
}
