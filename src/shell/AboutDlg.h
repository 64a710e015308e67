// The about box (dialog 100): the instrument's name and version, the maker and
// how to reach it. Closes with its button or Escape; nothing follows.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
