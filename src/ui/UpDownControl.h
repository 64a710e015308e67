// A pair of arrow buttons that steps the integer in a buddy edit field within
// a range, as the parameter dialog's two count fields have.
//
// The buddy stays a plain text field, so whatever the operator types remains
// visible to the dialog's checks; the arrows (and the Up/Down keys in the
// buddy) read the buddy's integer, step it by one within the range, without
// wrapping, and write the result back. When the buddy holds no integer, the
// step starts from the last value the control wrote.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDownControl : public QWidget {
public:
    explicit UpDownControl(QWidget* parent = nullptr);

    // Sits at the right edge of the buddy's rectangle, which narrows to make
    // room; the Up/Down keys in the buddy step as the arrows do.
    void setBuddy(QLineEdit* buddy);
    void setRange(int lower, int upper);
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    // One step up (+1) or down (-1), as a click on an arrow.
    void step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
