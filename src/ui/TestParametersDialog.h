// The test-parameter dialog (dialog 172, "设置测试参数"): the operator enters
// the tube, sample number, blank time, weight, warm-up and timed-run counts
// and the run mode before every run.
//
// The values reach the unit only through OnOK, and only after every check has
// passed; then, for a sample run, the tube's blank time is stored in the tube
// list as well. A blank run leaves the tube's stored blank time alone: its
// own result becomes the tube's blank time. A sample run needs a blank time
// above 0. Beside the buttons the dialog says how old the chosen tube's blank
// time is (blankAgeLabel). Cancel (or Escape) writes nothing anywhere.
//
// Controls carry object names: tubeBox, sampleNoEdit, blankTimeEdit,
// weightEdit, warmupCountEdit and warmupCountSpin, timedCountEdit and
// timedCountSpin, blankModeButton (空白), sampleModeButton (样品), okButton
// (确定), cancelButton (取消).
#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <cstdint>

struct UnitRecord;
class TubeList;
class UpDownControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TestParametersDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and runs OnInitDialog, so it shows the unit's values
    // as soon as it exists.
    TestParametersDialog(UnitRecord& unit, TubeList& tubes, QWidget* parent = nullptr);
    ~TestParametersDialog() override;

    // When a tube's blank time was last measured on this station, for the
    // age shown beside the buttons.
    void setBlankMeasuredLookup(std::function<std::optional<QDateTime>(const QString&)> lookup);
    // The tube as entered, after OK.
    QString tubeText() const { return m_tubeNo; }

    // Loads the controls from the members (save false), or stores and checks
    // them in the fixed order (save true). A failed check shows its message,
    // puts the focus on the failing field and returns false; members of the
    // fields after it keep their earlier values.
    bool doDataExchange(bool save);

    void onInitDialog();
    // The tube box's selection changed or its text was edited: only an entry
    // selected in the list is looked up; typed text never is.
    void onTubeChange();
    void onBlank();
    void onSample();
    void onOK();

    // The dialog's values, exchanged with the controls.
    QString m_tubeNo;
    QString m_sampleNo;
    float m_sampleWeight = 0.0f;
    std::int32_t m_mode = -1;
    std::int32_t m_preheatCount = 0;
    std::int32_t m_measureCount = 0;
    QString m_blankTime;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTubeText(const QString& text);
    void selectTubeEntry(int index);
    int findTubeEntry(const QString& prefix) const;
    void onTubeTextEdited();
    void updateModeTabStop();
    void showBlankAge();
    void enableSampleFields(bool enable);
    bool fail(QWidget* control, const QString& message);
    bool exchangeText(bool save, QLineEdit* edit, QString& value, int maxChars);
    bool exchangeInt(bool save, QLineEdit* edit, std::int32_t& value, int lower, int upper);

    UnitRecord* m_unit;
    TubeList* m_tubes;
    // The entries of the tube box, in its order.
    QStringList m_tubeTexts;

    QComboBox* m_tubeBox = nullptr;
    QLineEdit* m_sampleNoEdit = nullptr;
    QLineEdit* m_blankTimeEdit = nullptr;
    QLineEdit* m_weightEdit = nullptr;
    QLineEdit* m_preheatEdit = nullptr;
    UpDownControl* m_preheatSpin = nullptr;
    QLineEdit* m_measureEdit = nullptr;
    UpDownControl* m_measureSpin = nullptr;
    QRadioButton* m_blankButton = nullptr;
    QRadioButton* m_sampleButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_blankAge = nullptr;
    std::function<std::optional<QDateTime>(const QString&)> m_blankMeasured;
};

// How long ago a blank time was measured, as the dialog says it ("3 小时前").
QString blankAgeText(const std::optional<QDateTime>& measured, const QDateTime& now);
