#include "ui/TubeDeletionDialog.h"

#include "core/settings/TubeList.h"
#include "core/text/Gbk.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {
// Up to this many separate runs of struck entries are taken out where they
// are; beyond it the list is filled anew, so striking out stays one pass
// over the list however the struck entries lie.
constexpr std::size_t kRunsRemovedInPlace = 64;

// The tubes as the operator counts them: numbers by their value (5, 8, 12),
// then every text that is not a number, in the order `sorted` has them.
// Numbers of equal value ("7", "07") keep that order too.
QStringList byNumber(const QStringList& sorted) {
    struct Entry {
        int value; // -1: not a number
        int index;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(sorted.size()));
    for (int i = 0; i < sorted.size(); ++i) {
        const QString& text = sorted[i];
        int value = text.isEmpty() ? -1 : 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                value = -1;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        entries.push_back({value, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if ((a.value < 0) != (b.value < 0))
            return b.value < 0;
        return a.value < b.value;
    });
    QStringList texts;
    texts.reserve(sorted.size());
    for (const Entry& e : entries)
        texts.append(sorted[e.index]);
    return texts;
}
} // namespace

TubeDeletionDialog::TubeDeletionDialog(TubeList& tubes, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tubes(tubes), m_list(new QListWidget(this)) {
    setWindowTitle(tr("删除粘度管号"));
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.pixelsX(187), du.pixelsY(107));

    m_list->setObjectName(QStringLiteral("tubeList"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The entries are all one line of the same font; the list need not
    // measure each of a hundred thousand to lay them out.
    m_list->setUniformItemSizes(true);
    du.place(m_list, 7, 7, 118, 93);

    auto* ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    du.place(ok, 130, 7, 50, 14);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    du.place(cancel, 129, 25, 50, 14);
    auto* strike = new QPushButton(tr("删除(&D)"), this);
    strike->setObjectName(QStringLiteral("strikeButton"));
    du.place(strike, 130, 46, 50, 14);

    connect(ok, &QPushButton::clicked, this, &TubeDeletionDialog::onOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(strike, &QPushButton::clicked, this, &TubeDeletionDialog::onDelete);

    // Entries are only added here, so sorting once keeps the box sorted.
    m_list->addItems(byNumber(m_tubes.sortedTexts()));
    m_list->setFocus();
}

void TubeDeletionDialog::onDelete() {
    // The selected rows, gathered into runs of neighbours from the last up.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    if (rows.empty()) {
        zelvWarning(this, tr("没有选择粘度管号!"));
        return;
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    struct Run {
        int first;
        int count;
    };
    std::vector<Run> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().first == row + 1) {
            --runs.back().first;
            ++runs.back().count;
        } else {
            runs.push_back({row, 1});
        }
    }

    // Every selected entry goes, so nothing stays selected; dropping the
    // selection first spares it from following each removal.
    m_list->selectionModel()->clearSelection();
    if (runs.size() <= kRunsRemovedInPlace) {
        // From the last run up, so the rows still to go keep their numbers.
        for (const Run& run : runs)
            m_list->model()->removeRows(run.first, run.count);
        return;
    }

    // Entries struck all over a long list: closing each gap would move the
    // rest of the list once per gap, so the list is filled anew with what
    // stays, in one pass, and shows again from the entry that was at its top.
    std::vector<bool> struck(std::size_t(m_list->count()), false);
    for (int row : rows)
        struck[std::size_t(row)] = true;
    const int topRow = std::max(0, m_list->indexAt(QPoint(0, 0)).row());
    QStringList staying;
    int newTopRow = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        if (struck[std::size_t(row)])
            continue;
        if (row < topRow)
            ++newTopRow;
        staying.append(m_list->item(row)->text());
    }
    m_list->clear();
    m_list->addItems(staying);
    if (QListWidgetItem* top = m_list->item(std::min(newTopRow, m_list->count() - 1))) {
        m_list->setCurrentItem(top, QItemSelectionModel::NoUpdate);
        m_list->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
}

void TubeDeletionDialog::onOK() {
    m_tubes.retainOnly(entryTexts());
    accept();
}

QStringList TubeDeletionDialog::entryTexts() const {
    QStringList texts;
    for (int row = 0; row < m_list->count(); ++row)
        texts.append(m_list->item(row)->text());
    return texts;
}
