// The main window's workspace, which holds the unit windows. Ctrl+Tab goes
// to the next unit in their order (1 to 6, then round again) and
// Ctrl+Shift+Tab to the one before, at every press: the workspace's own
// handling would go back to the last unit used on a quick press, so the
// operator could only ever reach two of them.
#pragma once

#include <QMdiArea>

class UnitWorkspace : public QMdiArea {
    Q_OBJECT
public:
    explicit UnitWorkspace(QWidget* parent = nullptr);

protected:
    // The workspace watches the keys of the whole program (QMdiArea filters
    // the application's events); Ctrl+Tab within the main window is taken here.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
