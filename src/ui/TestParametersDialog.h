// The test-parameter dialog (dialog 172, "设置测试参数"): the operator enters
// the tube, sample number, blank time, weight, warm-up and timed-run counts
// and the run mode before every run.
//
// The values reach the unit only through OnOK, and only after every check has
// passed; then the tube's blank time is stored in the tube list as well.
// Cancel (or Escape) writes nothing anywhere.
//
// Controls carry object names by their numbers: combo1003, edit1004,
// edit1006, edit1015, edit1007, spin1010, edit1012, spin1014, radio1000,
// radio1001, button1 (确定), button2 (取消).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

struct UnitRecord;
class TubeList;
class UpDownControl;
class QComboBox;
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

    // Loads the controls from the members (save false), or stores and checks
    // them in the fixed order (save true). A failed check shows its message,
    // puts the focus on the failing field and returns false; members of the
    // fields after it keep their earlier values.
    bool DoDataExchange(bool save);

    void OnInitDialog();
    // The tube box's selection changed or its text was edited: only an entry
    // selected in the list is looked up; typed text never is.
    void OnTubeChange();
    void OnBlank();
    void OnSample();
    void OnOK();

    // The dialog's values, exchanged with the controls.
    QString m_strTubeNo;
    QString m_strSampleNo;
    float m_fSampleWeight = 0.0f;
    std::int32_t m_nMode = -1;
    std::int32_t m_nPreheatCount = 0;
    std::int32_t m_nMeasureCount = 0;
    QString m_strBlankTime;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTubeText(const QString& text);
    void SelectTubeEntry(int index);
    int FindTubeEntry(const QString& prefix) const;
    void OnTubeTextEdited();
    void UpdateModeTabStop();
    void EnableSampleFields(bool enable);
    bool Fail(QWidget* control, const QString& message);
    bool ExchangeText(bool save, QLineEdit* edit, QString& value, int maxChars);
    bool ExchangeInt(bool save, QLineEdit* edit, std::int32_t& value, int lower, int upper);

    UnitRecord* m_pUnit;
    TubeList* m_pTubes;
    // The entries of the tube box, in its order.
    QStringList m_tubeTexts;

    QComboBox* m_pTubeBox = nullptr;
    QLineEdit* m_pSampleNo = nullptr;
    QLineEdit* m_pBlankTime = nullptr;
    QLineEdit* m_pWeight = nullptr;
    QLineEdit* m_pPreheat = nullptr;
    UpDownControl* m_pPreheatSpin = nullptr;
    QLineEdit* m_pMeasure = nullptr;
    UpDownControl* m_pMeasureSpin = nullptr;
    QRadioButton* m_pBlank = nullptr;
    QRadioButton* m_pSample = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
