// TubeDeletionDialog (dialog 171) lets the operator strike tube numbers out of the tube
// list. The list box shows every tube text once per record, sorted by its GBK
// bytes (the order of the code page: digits, then letters, then Chinese
// characters in their pinyin order). "删除(&D)" only strikes entries out of the
// list box; the tube list changes when the dialog is confirmed, and then keeps
// exactly the records whose text is still shown. Cancel, Esc and the close box
// change nothing.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class TubeList;

class TubeDeletionDialog : public QDialog {
    Q_OBJECT
public:
    TubeDeletionDialog(TubeList& tubes, QWidget* pParent = nullptr);

    void onDelete();
    void onOK();

    // The entries still in the list box, top to bottom.
    QStringList entryTexts() const;

private:
    TubeList& m_tubes;
    QListWidget* m_list;
};
