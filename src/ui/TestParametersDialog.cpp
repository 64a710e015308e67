#include "ui/TestParametersDialog.h"

#include "core/unit/UnitRecord.h"
#include "ui/UpDownControl.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "core/settings/TubeList.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringEncoder>
#include <QStringListModel>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace {
const QString kIntegerRange = QStringLiteral("“请填入一个在%1和%2之间的整数。”");
const QString kNumberRange = QStringLiteral("“请填入一个在%1和%2之间的数字。”");
const QString kTooLong = QStringLiteral("“请填入不多于%1个的字符。”");
const QString kNotNumber = QStringLiteral("请键入一个数。");
const QString kNotInteger = QStringLiteral("请键入一个整数。");

// The longest text field (sample number, blank time), in characters.
constexpr int kMaxFieldChars = 8;
// A tube number is kept in the tube list as at most three bytes of code page
// 936; the box accepts no more, so every tube entered can be found again.
constexpr int kMaxTubeBytes = 3;

QString Format(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QString::fromLatin1(buffer);
}

// C's white space, as the runtime's number parsing skips it, and a decimal
// number as it reads one (no hexadecimal, no "inf" or "nan").
const QString kBlanks = QStringLiteral("[ \\t\\n\\v\\f\\r]*");
const QString kDecimal = QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?");

float ToFloat(double value) {
    if (std::isnan(value))
        return NAN;
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

std::int32_t ToInt32(const QString& digits) {
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return digits.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    return std::int32_t(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

// A field's whole text as one integer, blanks around it allowed. Integers
// beyond 32 bits come back at the nearest bound, so the range check refuses
// them.
bool WholeInt(const QString& text, std::int32_t& value) {
    static const QRegularExpression re("\\A" + kBlanks + "([+-]?[0-9]+)" + kBlanks + "\\z");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    value = ToInt32(m.captured(1));
    return true;
}

// A field's whole text as one decimal number, blanks around it allowed.
bool WholeFloat(const QString& text, float& value) {
    static const QRegularExpression re("\\A" + kBlanks + "(" + kDecimal + ")" + kBlanks + "\\z");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    double d = m.captured(1).toDouble(&ok);
    if (!ok) // only an overflowing exponent gets here
        d = m.captured(1).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    value = ToFloat(d);
    return true;
}

// The leading decimal integer of a text, 0 when it begins with none.
std::int32_t LeadingInt(const QString& text) {
    static const QRegularExpression re("\\A" + kBlanks + "([+-]?[0-9]+)");
    const auto m = re.match(text);
    return m.hasMatch() ? ToInt32(m.captured(1)) : 0;
}

// The leading decimal number of a text, 0 when it begins with none.
double LeadingDouble(const QString& text) {
    static const QRegularExpression re("\\A" + kBlanks + "(" + kDecimal + ")");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double d = m.captured(1).toDouble(&ok);
    if (!ok)
        return m.captured(1).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    return d;
}

// Accepts what fits into the tube record: at most three bytes of code page
// 936, and only characters that code page has.
class TubeNoValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        QStringEncoder encoder("GBK");
        const QByteArray bytes = encoder.encode(input);
        if (encoder.hasError() || bytes.size() > kMaxTubeBytes)
            return Invalid;
        return Acceptable;
    }
};

QRegularExpressionValidator* Typing(const QString& pattern, QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

// The entries of the tube box: the texts themselves, with no item object per
// entry as the box's own model makes, so that a list of a hundred thousand
// tubes fills at once. Entries are chosen, never edited in the list.
class TubeEntryModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QStringListModel::flags(index) & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    }
};
} // namespace

TestParametersDialog::TestParametersDialog(UnitRecord& unit, TubeList& tubes, QWidget* parent)
    : QDialog(parent), m_pUnit(&unit), m_pTubes(&tubes) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("设置测试参数"));
    setFont(DialogFont());
    const DialogUnits du(font());
    setFixedSize(du.X(187), du.Y(145));

    // The frames first, so the fields lie above them.
    du.Place(new QGroupBox(QStringLiteral("设置项"), this), 7, 7, 173, 110);
    du.Place(new QGroupBox(QStringLiteral("选样"), this), 135, 22, 39, 52);

    const auto label = [&](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        du.Place(l, 14, y, 34, 14);
    };
    const auto edit = [&](int id, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edit%1").arg(id));
        du.Place(e, 67, y, 64, 12);
        return e;
    };

    label(QStringLiteral("粘度管号:"), 23);
    m_pTubeBox = new QComboBox(this);
    m_pTubeBox->setObjectName(QStringLiteral("combo1003"));
    m_pTubeBox->setEditable(true);
    m_pTubeBox->setInsertPolicy(QComboBox::NoInsert);
    m_pTubeBox->setCompleter(nullptr); // typed text stays as typed
    m_pTubeBox->setValidator(new TubeNoValidator(m_pTubeBox));
    m_pTubeBox->setMaxVisibleItems(6);
    // The entries are all one line of the same font; the list need not
    // measure each of them to lay them out.
    if (auto* list = qobject_cast<QListView*>(m_pTubeBox->view()))
        list->setUniformItemSizes(true);
    // When editing ends (Enter, Tab, a click on 确定) the editable box looks
    // the typed text up in its list and reports a match as if the entry had
    // been chosen there, which would put the stored blank time over the one
    // the operator typed. The typed tube stays typed text; only an entry
    // chosen from the list fills in the blank time.
    disconnect(m_pTubeBox->lineEdit(), &QLineEdit::editingFinished, m_pTubeBox, nullptr);
    du.Place(m_pTubeBox, 67, 23, 64, 12);

    label(QStringLiteral("样 品 号:"), 38);
    m_pSampleNo = edit(1004, 38);
    m_pSampleNo->setValidator(Typing(QStringLiteral("[0-9]{0,8}"), m_pSampleNo));

    label(QStringLiteral("空白时间:"), 53);
    m_pBlankTime = edit(1006, 53);
    m_pBlankTime->setValidator(Typing(QStringLiteral(".{0,8}"), m_pBlankTime));

    label(QStringLiteral("样品重量:"), 68);
    m_pWeight = edit(1015, 68);

    label(QStringLiteral("预热次数:"), 83);
    m_pPreheat = edit(1007, 83);
    m_pPreheat->setValidator(Typing(QStringLiteral("[0-9]*"), m_pPreheat));
    m_pPreheatSpin = new UpDownControl(this);
    m_pPreheatSpin->setObjectName(QStringLiteral("spin1010"));
    m_pPreheatSpin->SetBuddy(m_pPreheat);

    label(QStringLiteral("测定次数:"), 98);
    m_pMeasure = edit(1012, 98);
    m_pMeasure->setValidator(Typing(QStringLiteral("[0-9]*"), m_pMeasure));
    m_pMeasureSpin = new UpDownControl(this);
    m_pMeasureSpin->setObjectName(QStringLiteral("spin1014"));
    m_pMeasureSpin->SetBuddy(m_pMeasure);

    m_pBlank = new QRadioButton(QStringLiteral("空白"), this);
    m_pBlank->setObjectName(QStringLiteral("radio1000"));
    du.Place(m_pBlank, 137, 37, 32, 10);
    m_pSample = new QRadioButton(QStringLiteral("样品"), this);
    m_pSample->setObjectName(QStringLiteral("radio1001"));
    du.Place(m_pSample, 137, 55, 32, 10);

    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pOk->setObjectName(QStringLiteral("button1"));
    m_pOk->setDefault(true);
    du.Place(m_pOk, 64, 122, 50, 14);
    m_pCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_pCancel->setObjectName(QStringLiteral("button2"));
    m_pCancel->setAutoDefault(false);
    du.Place(m_pCancel, 130, 122, 50, 14);

    QWidget* order[] = {m_pTubeBox, m_pSampleNo, m_pBlankTime, m_pWeight, m_pPreheat,
                        m_pMeasure, m_pBlank,    m_pSample,    m_pOk,     m_pCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The whole text is selected when these fields get the focus, so a new
    // value simply replaces it.
    for (QLineEdit* e : {m_pSampleNo, m_pWeight, m_pPreheat})
        e->installEventFilter(this);

    connect(m_pBlank, &QRadioButton::clicked, this, &TestParametersDialog::OnBlank);
    connect(m_pSample, &QRadioButton::clicked, this, &TestParametersDialog::OnSample);
    connect(m_pBlank, &QRadioButton::toggled, this, &TestParametersDialog::UpdateModeTabStop);
    connect(m_pSample, &QRadioButton::toggled, this, &TestParametersDialog::UpdateModeTabStop);
    UpdateModeTabStop();
    connect(m_pTubeBox, &QComboBox::activated, this, &TestParametersDialog::OnTubeChange);
    connect(m_pTubeBox->lineEdit(), &QLineEdit::textEdited, this, &TestParametersDialog::OnTubeTextEdited);
    connect(m_pOk, &QPushButton::clicked, this, &TestParametersDialog::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &TestParametersDialog::reject);

    OnInitDialog();
}

TestParametersDialog::~TestParametersDialog() = default;

bool TestParametersDialog::DoDataExchange(bool save) {
    // 1. Tube box.
    if (save)
        m_strTubeNo = m_pTubeBox->currentText();
    else
        LoadTubeText(m_strTubeNo);

    // 2. Sample number.
    if (!ExchangeText(save, m_pSampleNo, m_strSampleNo, kMaxFieldChars))
        return false;

    // 3. Weight, only for a sample run; 4. its range, in either mode.
    if (m_nMode == 1) {
        if (save) {
            if (!WholeFloat(m_pWeight->text(), m_fSampleWeight))
                return Fail(m_pWeight, kNotNumber);
        } else {
            m_pWeight->setText(Format("%.*g", FLT_DIG, double(m_fSampleWeight)));
        }
    }
    if (save && !(m_fSampleWeight >= 0.0f && m_fSampleWeight <= 10.0f))
        return Fail(m_pWeight, kNumberRange.arg(0).arg(10));

    // 5. Mode.
    if (save) {
        m_nMode = m_pBlank->isChecked() ? 0 : m_pSample->isChecked() ? 1 : -1;
    } else {
        for (QRadioButton* r : {m_pBlank, m_pSample})
            r->setAutoExclusive(false); // lets a value outside 0..1 clear both
        m_pBlank->setChecked(m_nMode == 0);
        m_pSample->setChecked(m_nMode == 1);
        for (QRadioButton* r : {m_pBlank, m_pSample})
            r->setAutoExclusive(true);
    }

    // 6., 7. Counts; 8. blank time.
    if (!ExchangeInt(save, m_pPreheat, m_nPreheatCount, 0, 5))
        return false;
    if (!ExchangeInt(save, m_pMeasure, m_nMeasureCount, 1, 5))
        return false;
    return ExchangeText(save, m_pBlankTime, m_strBlankTime, kMaxFieldChars);
}

void TestParametersDialog::OnInitDialog() {
    DoDataExchange(false);
    m_pMeasureSpin->SetRange(1, 5);
    m_pPreheatSpin->SetRange(0, 5);

    m_tubeTexts = m_pTubes->SortedTexts();
    m_pTubeBox->setModel(new TubeEntryModel(m_tubeTexts, m_pTubeBox));
    SelectTubeEntry(-1); // a new list selects its first entry
    const int remembered = FindTubeEntry(QString::number(m_pUnit->m_nTubeNo));

    m_nMode = m_pUnit->m_nMode;
    m_strSampleNo = Format("%08d", m_pUnit->m_nSampleNo);
    m_nPreheatCount = m_pUnit->m_nPreheatCount;
    m_nMeasureCount = m_pUnit->m_nMeasureCount;
    m_fSampleWeight = m_pUnit->m_fSampleWeight;

    if (m_nMode != 1)
        EnableSampleFields(false);
    m_pWeight->setText(Format("%#6.4f", double(m_pUnit->m_fSampleWeight)));
    DoDataExchange(false);

    SelectTubeEntry(remembered);
    OnTubeChange();
    m_pTubeBox->setFocus();
}

void TestParametersDialog::OnTubeChange() {
    // With no entry chosen there is nothing to look up; a record with an empty
    // tube number (a file written elsewhere can hold one) must not fill in the
    // blank time while the operator types a tube.
    const int selected = m_pTubeBox->currentIndex();
    if (selected < 0)
        return;
    if (const TubeRecord* record = m_pTubes->Find(m_pTubeBox->itemText(selected))) {
        m_strBlankTime = Format("%.2f", double(record->fBlankTime));
        m_pBlankTime->setText(m_strBlankTime);
    }
}

void TestParametersDialog::OnBlank() {
    EnableSampleFields(false);
    m_strTubeNo.clear();
    m_strSampleNo.clear();
    m_nPreheatCount = 2;
    m_nMeasureCount = 5;
    m_strBlankTime.clear();
    m_nMode = 0;
    DoDataExchange(false);
    m_pWeight->clear();
}

void TestParametersDialog::OnSample() {
    EnableSampleFields(true);
    m_strSampleNo = Format("%08d", m_pUnit->m_nUnitIndex + 1);
    m_nPreheatCount = 2;
    m_nMeasureCount = 3;
    m_nMode = 1;
    DoDataExchange(false);
}

void TestParametersDialog::OnOK() {
    if (!DoDataExchange(true))
        return;
    if (m_strTubeNo.isEmpty()) {
        Fail(m_pTubeBox, QStringLiteral("粘度管号不能为空!"));
        return;
    }
    if (m_nMode == 1 && m_strBlankTime.isEmpty()) {
        Fail(m_pBlankTime, QStringLiteral("样品模式下空白时间不能为空!"));
        return;
    }
    if (m_nMeasureCount == 0) {
        Fail(m_pMeasure, QStringLiteral("测定次数不能为0!"));
        return;
    }

    UnitRecord& unit = *m_pUnit;
    unit.m_nMeasureCount = m_nMeasureCount;
    unit.m_nPreheatCount = m_nPreheatCount;
    unit.m_nMode = m_nMode;
    unit.m_nTubeNo = LeadingInt(m_strTubeNo);
    unit.m_nSampleNo = LeadingInt(m_strSampleNo);
    unit.m_fSampleWeight = m_fSampleWeight;
    unit.m_fBlankTime = ToFloat(LeadingDouble(m_strBlankTime));
    m_pTubes->StoreBlankTime(m_strTubeNo, unit.m_fBlankTime);
    accept();
}

bool TestParametersDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            // After the click that brought the focus has placed the cursor.
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void TestParametersDialog::LoadTubeText(const QString& text) {
    // An empty text leaves the box empty rather than showing the first entry.
    const int index = text.isEmpty() ? -1 : FindTubeEntry(text);
    SelectTubeEntry(index);
    if (index < 0)
        m_pTubeBox->setEditText(text);
}

void TestParametersDialog::SelectTubeEntry(int index) {
    m_pTubeBox->setCurrentIndex(index);
    if (index < 0)
        m_pTubeBox->setEditText(QString());
}

int TestParametersDialog::FindTubeEntry(const QString& prefix) const {
    // The box's entries are these texts in this order; reading them here
    // spares a trip through the box's model for each of a long list.
    const auto found =
        std::find_if(m_tubeTexts.begin(), m_tubeTexts.end(), [&](const QString& text) {
            return text.startsWith(prefix, Qt::CaseInsensitive);
        });
    return found == m_tubeTexts.end() ? -1 : int(found - m_tubeTexts.begin());
}

void TestParametersDialog::UpdateModeTabStop() {
    // Tab enters the mode group on its checked button (on 空白 when neither
    // is): landing on the other one, a Space would switch the mode and reset
    // the fields. The arrow keys still move between the two.
    const bool sample = m_pSample->isChecked();
    m_pBlank->setFocusPolicy(sample ? Qt::ClickFocus : Qt::StrongFocus);
    m_pSample->setFocusPolicy(sample ? Qt::StrongFocus : Qt::ClickFocus);
}

void TestParametersDialog::OnTubeTextEdited() {
    // Typing leaves the list without a selection, so a blank time shown for an
    // entry chosen earlier is never taken for the typed tube's.
    if (m_pTubeBox->currentIndex() >= 0) {
        QLineEdit* line = m_pTubeBox->lineEdit();
        const QString text = line->text();
        const int cursor = line->cursorPosition();
        m_pTubeBox->setCurrentIndex(-1);
        line->setText(text);
        line->setCursorPosition(cursor);
    }
    OnTubeChange();
}

void TestParametersDialog::EnableSampleFields(bool enable) {
    m_pSampleNo->setEnabled(enable);
    m_pBlankTime->setEnabled(enable);
    m_pWeight->setEnabled(enable);
}

bool TestParametersDialog::Fail(QWidget* control, const QString& message) {
    ZelvWarning(this, message);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->selectAll();
    return false;
}

bool TestParametersDialog::ExchangeText(bool save, QLineEdit* edit, QString& value, int maxChars) {
    if (!save) {
        edit->setText(value);
        return true;
    }
    value = edit->text();
    if (value.size() > maxChars)
        return Fail(edit, kTooLong.arg(maxChars));
    return true;
}

bool TestParametersDialog::ExchangeInt(bool save, QLineEdit* edit, std::int32_t& value, int lower, int upper) {
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    if (!WholeInt(edit->text(), value))
        return Fail(edit, kNotInteger);
    if (value < lower || value > upper)
        return Fail(edit, kIntegerRange.arg(lower).arg(upper));
    return true;
}
