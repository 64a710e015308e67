#include "ui/TestParametersDialog.h"

#include "core/text/Gbk.h"

#include "core/settings/TubeList.h"
#include "core/unit/FieldText.h"
#include "core/unit/TestParameters.h"
#include "core/unit/UnitRecord.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/UpDownControl.h"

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

// The longest text field (sample number, blank time), in characters.
constexpr int kMaxFieldChars = 8;
// A tube number is kept in the tube list as at most three bytes of code page
// 936; the box accepts no more, so every tube entered can be found again.
constexpr int kMaxTubeBytes = 3;

QString format(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QString::fromLatin1(buffer);
}

// Accepts what fits into the tube record: at most three bytes of code page
// 936, and only characters that code page has.
class TubeNoValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        bool ok = false;
        const QByteArray bytes = toGbk(input, &ok);
        if (!ok || bytes.size() > kMaxTubeBytes)
            return Invalid;
        return Acceptable;
    }
};

QRegularExpressionValidator* typing(const QString& pattern, QObject* parent) {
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
    : QDialog(parent), m_unit(&unit), m_tubes(&tubes) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(tr("设置测试参数"));
    setFont(dialogFont());
    const DialogUnits du(font());
    const QString labels[] = {tr("粘度管号:"), tr("样 品 号:"), tr("空白时间:"),
                              tr("样品重量:"), tr("预热次数:"), tr("测定次数:")};
    const QString modes[] = {tr("空白"), tr("样品")};
    // Where a translation is longer than the form was drawn for, the fields
    // move right of the longest label, the choice of test widens to its
    // buttons, and the form grows by as much; the Chinese fit as drawn.
    int widestLabel = 0;
    for (const QString& text : labels)
        widestLabel = std::max(widestLabel, fontMetrics().horizontalAdvance(text));
    const int shift = std::max(0, du.pixelsX(14) + widestLabel + du.pixelsX(3) - du.pixelsX(67));
    int widen = 0;
    for (const QString& text : modes) {
        QRadioButton sized(text);
        sized.setFont(font());
        widen = std::max(widen, sized.sizeHint().width() - du.pixelsX(32));
    }
    const auto placeShifted = [&](QWidget* widget, int x, int y, int cx, int cy, int by,
                                  int wider = 0) {
        du.place(widget, x, y, cx, cy);
        widget->setGeometry(widget->x() + by, widget->y(), widget->width() + wider,
                            widget->height());
    };
    setFixedSize(du.pixelsX(187) + shift + widen, du.pixelsY(145));

    // The frames first, so the fields lie above them.
    placeShifted(new QGroupBox(tr("设置项"), this), 7, 7, 173, 110, 0, shift + widen);
    placeShifted(new QGroupBox(tr("选样"), this), 135, 22, 39, 52, shift, widen);

    const auto label = [&](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        placeShifted(l, 14, y, 52, 14, 0, shift);
    };
    const auto edit = [&](const char* name, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        placeShifted(e, 67, y, 64, 12, shift);
        return e;
    };

    label(labels[0], 23);
    m_tubeBox = new QComboBox(this);
    m_tubeBox->setObjectName(QStringLiteral("tubeBox"));
    m_tubeBox->setEditable(true);
    m_tubeBox->setInsertPolicy(QComboBox::NoInsert);
    m_tubeBox->setCompleter(nullptr); // typed text stays as typed
    m_tubeBox->setValidator(new TubeNoValidator(m_tubeBox));
    m_tubeBox->setMaxVisibleItems(6);
    // The entries are all one line of the same font; the list need not
    // measure each of them to lay them out.
    if (auto* list = qobject_cast<QListView*>(m_tubeBox->view()))
        list->setUniformItemSizes(true);
    // When editing ends (Enter, Tab, a click on 确定) the editable box looks
    // the typed text up in its list and reports a match as if the entry had
    // been chosen there, which would put the stored blank time over the one
    // the operator typed. The typed tube stays typed text; only an entry
    // chosen from the list fills in the blank time.
    disconnect(m_tubeBox->lineEdit(), &QLineEdit::editingFinished, m_tubeBox, nullptr);
    placeShifted(m_tubeBox, 67, 23, 64, 12, shift);

    label(labels[1], 38);
    m_sampleNoEdit = edit("sampleNoEdit", 38);
    m_sampleNoEdit->setValidator(typing(QStringLiteral("[0-9]{0,8}"), m_sampleNoEdit));

    label(labels[2], 53);
    m_blankTimeEdit = edit("blankTimeEdit", 53);
    m_blankTimeEdit->setValidator(typing(QStringLiteral(".{0,8}"), m_blankTimeEdit));

    label(labels[3], 68);
    m_weightEdit = edit("weightEdit", 68);

    label(labels[4], 83);
    m_preheatEdit = edit("warmupCountEdit", 83);
    m_preheatEdit->setValidator(typing(QStringLiteral("[0-9]*"), m_preheatEdit));
    m_preheatSpin = new UpDownControl(this);
    m_preheatSpin->setObjectName(QStringLiteral("warmupCountSpin"));
    m_preheatSpin->setBuddy(m_preheatEdit);

    label(labels[5], 98);
    m_measureEdit = edit("timedCountEdit", 98);
    m_measureEdit->setValidator(typing(QStringLiteral("[0-9]*"), m_measureEdit));
    m_measureSpin = new UpDownControl(this);
    m_measureSpin->setObjectName(QStringLiteral("timedCountSpin"));
    m_measureSpin->setBuddy(m_measureEdit);

    m_blankButton = new QRadioButton(modes[0], this);
    m_blankButton->setObjectName(QStringLiteral("blankModeButton"));
    placeShifted(m_blankButton, 137, 37, 32, 10, shift, widen);
    m_sampleButton = new QRadioButton(modes[1], this);
    m_sampleButton->setObjectName(QStringLiteral("sampleModeButton"));
    placeShifted(m_sampleButton, 137, 55, 32, 10, shift, widen);

    m_okButton = new QPushButton(tr("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    placeShifted(m_okButton, 64, 122, 50, 14, shift + widen);
    m_cancelButton = new QPushButton(tr("取消(&C)"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    placeShifted(m_cancelButton, 130, 122, 50, 14, shift + widen);
    m_blankAge = new QLabel(this);
    m_blankAge->setObjectName(QStringLiteral("blankAgeLabel"));
    m_blankAge->setWordWrap(true);
    placeShifted(m_blankAge, 7, 120, 56, 18, 0, shift + widen);

    QWidget* order[] = {m_tubeBox,     m_sampleNoEdit, m_blankTimeEdit, m_weightEdit,
                        m_preheatEdit, m_measureEdit,  m_blankButton,   m_sampleButton,
                        m_okButton,    m_cancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The whole text is selected when these fields get the focus, so a new
    // value simply replaces it.
    for (QLineEdit* e : {m_sampleNoEdit, m_weightEdit, m_preheatEdit})
        e->installEventFilter(this);

    connect(m_blankButton, &QRadioButton::clicked, this, &TestParametersDialog::onBlank);
    connect(m_sampleButton, &QRadioButton::clicked, this, &TestParametersDialog::onSample);
    connect(m_blankButton, &QRadioButton::toggled, this, &TestParametersDialog::updateModeTabStop);
    connect(m_sampleButton, &QRadioButton::toggled, this, &TestParametersDialog::updateModeTabStop);
    updateModeTabStop();
    connect(m_tubeBox, &QComboBox::activated, this, &TestParametersDialog::onTubeChange);
    connect(m_tubeBox->lineEdit(), &QLineEdit::textEdited, this,
            &TestParametersDialog::onTubeTextEdited);
    connect(m_okButton, &QPushButton::clicked, this, &TestParametersDialog::onOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &TestParametersDialog::reject);

    onInitDialog();
}

TestParametersDialog::~TestParametersDialog() = default;

bool TestParametersDialog::doDataExchange(bool save) {
    // 1. Tube box.
    if (save)
        m_tubeNo = m_tubeBox->currentText();
    else
        loadTubeText(m_tubeNo);

    // 2. Sample number.
    if (!exchangeText(save, m_sampleNoEdit, m_sampleNo, kMaxFieldChars))
        return false;

    // 3. Weight, only for a sample run; 4. its range, in either mode.
    if (m_mode == 1) {
        if (save) {
            if (!wholeFloat(m_weightEdit->text(), m_sampleWeight))
                return fail(m_weightEdit, kNotNumber);
        } else {
            m_weightEdit->setText(format("%.*g", FLT_DIG, double(m_sampleWeight)));
        }
    }
    if (save && !(m_sampleWeight >= 0.0f && m_sampleWeight <= 10.0f))
        return fail(m_weightEdit, kNumberRange.arg(0).arg(10));

    // 5. Mode.
    if (save) {
        m_mode = m_blankButton->isChecked() ? 0 : m_sampleButton->isChecked() ? 1 : -1;
    } else {
        for (QRadioButton* r : {m_blankButton, m_sampleButton})
            r->setAutoExclusive(false); // lets a value outside 0..1 clear both
        m_blankButton->setChecked(m_mode == 0);
        m_sampleButton->setChecked(m_mode == 1);
        for (QRadioButton* r : {m_blankButton, m_sampleButton})
            r->setAutoExclusive(true);
    }

    // 6., 7. Counts; 8. blank time.
    if (!exchangeInt(save, m_preheatEdit, m_preheatCount, 0, 5))
        return false;
    if (!exchangeInt(save, m_measureEdit, m_measureCount, 1, 5))
        return false;
    return exchangeText(save, m_blankTimeEdit, m_blankTime, kMaxFieldChars);
}

void TestParametersDialog::onInitDialog() {
    doDataExchange(false);
    m_measureSpin->setRange(1, 5);
    m_preheatSpin->setRange(0, 5);

    m_tubeTexts = m_tubes->sortedTexts();
    m_tubeBox->setModel(new TubeEntryModel(m_tubeTexts, m_tubeBox));
    selectTubeEntry(-1); // a new list selects its first entry
    const int remembered = findTubeEntry(QString::number(m_unit->m_tubeNo));

    m_mode = m_unit->m_mode;
    m_sampleNo = format("%08d", m_unit->m_sampleNo);
    m_preheatCount = m_unit->m_preheatCount;
    m_measureCount = m_unit->m_measureCount;
    m_sampleWeight = m_unit->m_sampleWeight;

    if (m_mode != 1)
        enableSampleFields(false);
    m_weightEdit->setText(format("%#6.4f", double(m_unit->m_sampleWeight)));
    doDataExchange(false);

    selectTubeEntry(remembered);
    onTubeChange();
    m_tubeBox->setFocus();
}

void TestParametersDialog::onTubeChange() {
    // With no entry chosen there is nothing to look up; a record with an empty
    // tube number (a file written elsewhere can hold one) must not fill in the
    // blank time while the operator types a tube.
    const int selected = m_tubeBox->currentIndex();
    if (selected < 0)
        return;
    if (const TubeRecord* record = m_tubes->find(m_tubeBox->itemText(selected))) {
        m_blankTime = format("%.2f", double(record->fBlankTime));
        m_blankTimeEdit->setText(m_blankTime);
    }
    showBlankAge();
}

void TestParametersDialog::setBlankMeasuredLookup(
    std::function<std::optional<QDateTime>(const QString&)> lookup) {
    m_blankMeasured = std::move(lookup);
    showBlankAge();
}

void TestParametersDialog::showBlankAge() {
    const int selected = m_tubeBox->currentIndex();
    if (!m_blankMeasured || m_mode != 1 || selected < 0) {
        m_blankAge->clear();
        return;
    }
    m_blankAge->setText(tr("空白: %1")
                            .arg(blankAgeText(m_blankMeasured(m_tubeBox->itemText(selected)),
                                              QDateTime::currentDateTimeUtc())));
}

QString blankAgeText(const std::optional<QDateTime>& measured, const QDateTime& now) {
    if (!measured)
        return TestParametersDialog::tr("本机未测");
    const qint64 minutes = std::max<qint64>(0, measured->secsTo(now) / 60);
    if (minutes < 60)
        return TestParametersDialog::tr("%1 分钟前").arg(minutes);
    if (minutes < 48 * 60)
        return TestParametersDialog::tr("%1 小时前").arg(minutes / 60);
    return TestParametersDialog::tr("%1 天前").arg(minutes / (24 * 60));
}

void TestParametersDialog::onBlank() {
    enableSampleFields(false);
    m_blankAge->clear();
    m_tubeNo.clear();
    m_sampleNo.clear();
    m_preheatCount = 2;
    m_measureCount = 5;
    m_blankTime.clear();
    m_mode = 0;
    doDataExchange(false);
    m_weightEdit->clear();
}

void TestParametersDialog::onSample() {
    enableSampleFields(true);
    m_sampleNo = format("%08d", m_unit->m_unitIndex + 1);
    m_preheatCount = 2;
    m_measureCount = 3;
    m_mode = 1;
    doDataExchange(false);
}

void TestParametersDialog::onOK() {
    if (!doDataExchange(true))
        return;
    if (m_tubeNo.isEmpty()) {
        fail(m_tubeBox, tr("粘度管号不能为空!"));
        return;
    }
    if (m_mode == 1 && m_blankTime.isEmpty()) {
        fail(m_blankTimeEdit, tr("样品模式下空白时间不能为空!"));
        return;
    }
    // A blank time of 0 would make an infinite relative viscosity.
    if (m_mode == 1 && !(toFloat(leadingDouble(m_blankTime)) > 0.0f)) {
        fail(m_blankTimeEdit, kBlankTimeNotPositive);
        return;
    }
    if (m_measureCount == 0) {
        fail(m_measureEdit, tr("测定次数不能为0!"));
        return;
    }

    UnitRecord& unit = *m_unit;
    unit.m_measureCount = m_measureCount;
    unit.m_preheatCount = m_preheatCount;
    unit.m_mode = m_mode;
    unit.m_tubeNo = leadingInt(m_tubeNo);
    unit.m_sampleNo = leadingInt(m_sampleNo);
    unit.m_sampleWeight = m_sampleWeight;
    unit.m_blankTime = toFloat(leadingDouble(m_blankTime));
    if (m_mode == 1)
        m_tubes->storeBlankTime(m_tubeNo, unit.m_blankTime);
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

void TestParametersDialog::loadTubeText(const QString& text) {
    // An empty text leaves the box empty rather than showing the first entry.
    const int index = text.isEmpty() ? -1 : findTubeEntry(text);
    selectTubeEntry(index);
    if (index < 0)
        m_tubeBox->setEditText(text);
}

void TestParametersDialog::selectTubeEntry(int index) {
    m_tubeBox->setCurrentIndex(index);
    if (index < 0)
        m_tubeBox->setEditText(QString());
}

int TestParametersDialog::findTubeEntry(const QString& prefix) const {
    // The box's entries are these texts in this order; reading them here
    // spares a trip through the box's model for each of a long list.
    const auto found =
        std::find_if(m_tubeTexts.begin(), m_tubeTexts.end(), [&](const QString& text) {
            return text.startsWith(prefix, Qt::CaseInsensitive);
        });
    return found == m_tubeTexts.end() ? -1 : int(found - m_tubeTexts.begin());
}

void TestParametersDialog::updateModeTabStop() {
    // Tab enters the mode group on its checked button (on 空白 when neither
    // is): landing on the other one, a Space would switch the mode and reset
    // the fields. The arrow keys still move between the two.
    const bool sample = m_sampleButton->isChecked();
    m_blankButton->setFocusPolicy(sample ? Qt::ClickFocus : Qt::StrongFocus);
    m_sampleButton->setFocusPolicy(sample ? Qt::StrongFocus : Qt::ClickFocus);
}

void TestParametersDialog::onTubeTextEdited() {
    // Typing leaves the list without a selection, so a blank time shown for an
    // entry chosen earlier is never taken for the typed tube's.
    if (m_tubeBox->currentIndex() >= 0) {
        QLineEdit* line = m_tubeBox->lineEdit();
        const QString text = line->text();
        const int cursor = line->cursorPosition();
        m_tubeBox->setCurrentIndex(-1);
        line->setText(text);
        line->setCursorPosition(cursor);
    }
    onTubeChange();
}

void TestParametersDialog::enableSampleFields(bool enable) {
    m_sampleNoEdit->setEnabled(enable);
    m_blankTimeEdit->setEnabled(enable);
    m_weightEdit->setEnabled(enable);
}

bool TestParametersDialog::fail(QWidget* control, const QString& message) {
    zelvWarning(this, message);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->selectAll();
    return false;
}

bool TestParametersDialog::exchangeText(bool save, QLineEdit* edit, QString& value, int maxChars) {
    if (!save) {
        edit->setText(value);
        return true;
    }
    value = edit->text();
    if (value.size() > maxChars)
        return fail(edit, kTooLong.arg(maxChars));
    return true;
}

bool TestParametersDialog::exchangeInt(bool save, QLineEdit* edit, std::int32_t& value, int lower,
                                       int upper) {
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    if (!wholeInt(edit->text(), value))
        return fail(edit, kNotInteger);
    if (value < lower || value > upper)
        return fail(edit, kIntegerRange.arg(lower).arg(upper));
    return true;
}
