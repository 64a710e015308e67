// The about box: the instrument's name and version, the maker and the date
// this program was built. Closes with its button or Escape; nothing follows.
#pragma once

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;
};
