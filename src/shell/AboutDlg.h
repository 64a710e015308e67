// The about box: the instrument's name and version, the maker and the date
// this program was built. Closes with its button or Escape; nothing follows.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
