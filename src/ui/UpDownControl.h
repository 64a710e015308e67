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
    void SetBuddy(QLineEdit* buddy);
    void SetRange(int lower, int upper);
    int Lower() const { return m_nLower; }
    int Upper() const { return m_nUpper; }
    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_pBuddy = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
