/*
 * Lets the operator strike tube numbers from a list box and applies the result only on
 * confirmation. The box is filled once from the tube list; OnDelete changes just the box, and OnOK
 * passes the entries left over to RetainOnly. Cancelling therefore leaves the tube list as it was.
 */
#include "DelDlg.h"

#include "res/DialogUnits.h"
#include "res/Gbk.h"
#include "shell/MessageBox.h"
#include "shell/TubeNumberList.h"

#include <QListWidget>
#include <QPushButton>
#include <algorithm>

CDelDlg::CDelDlg(TubeNumberList& tubes, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tubes(tubes), m_pList(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("删除粘度管号"));
    setFont(DialogFont());
    // The units are worked out from the dialog's font, so the font has to be set before this.
    const DialogUnits du(font());
    setFixedSize(du.X(187), du.Y(107));

    m_pList->setObjectName(QStringLiteral("list1023"));
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    du.Place(m_pList, 7, 7, 118, 93);

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    du.Place(ok, 130, 7, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    du.Place(cancel, 129, 25, 50, 14);
    auto* strike = new QPushButton(QStringLiteral("删除(&D)"), this);
    strike->setObjectName(QStringLiteral("button1033"));
    du.Place(strike, 130, 46, 50, 14);

    connect(ok, &QPushButton::clicked, this, &CDelDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(strike, &QPushButton::clicked, this, &CDelDlg::OnDelete);

    // Entries are only added here, so sorting once keeps the box sorted.
    m_pList->addItems(m_tubes.SortedTexts());
    m_pList->setFocus();
}

void CDelDlg::OnDelete() {
    QList<int> rows;
    for (const QListWidgetItem* item : m_pList->selectedItems())
        rows.append(m_pList->row(item));
    // The dialog stays open after the warning, so a selection can still be made.
    if (rows.isEmpty()) {
        ZelvWarning(this, QStringLiteral("没有选择粘度管号!"));
        return;
    }
    // From the last entry up, so the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // takeItem hands the item over to the caller, hence the delete. With rows 1 and 3 selected, 3
    // goes first and 1 still names the same entry.
    for (int row : rows)
        delete m_pList->takeItem(row);
}

void CDelDlg::OnOK() {
    // Matching is by text: a record stays as long as one remaining entry matches it, and an empty
    // box removes every record.
    m_tubes.RetainOnly(EntryTexts());
    accept();
}

QStringList CDelDlg::EntryTexts() const {
    QStringList texts;
    for (int row = 0; row < m_pList->count(); ++row)
        texts.append(m_pList->item(row)->text());
    return texts;
}
