/*
 * Edits the check limits: a fixed table of four methods, the age allowed for blank times, and a
 * list of control samples that can grow and shrink. The constructor fills the controls from the
 * limits given. Pressing OK runs onOK(), which lets readTables() parse and check the cells into a
 * copy, and only a complete, valid copy replaces m_limits. The first bad cell stops the reading,
 * becomes the current cell and is explained in a message, and the dialog stays open.
 */
#include "ui/CheckLimitsDialog.h"

#include "reports/ReportTexts.h"
#include "ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
QString numberText(const std::optional<double>& value) {
    return value ? QString::number(*value) : QString();
}

// A cell's number; empty cells are "none" where `optional`, else refused.
bool cellNumber(QTableWidget* table, int row, int column, bool optional,
                std::optional<double>& value) {
    // A cell that was never filled has no item at all; it counts as empty.
    const QTableWidgetItem* item = table->item(row, column);
    const QString text = item ? item->text().trimmed() : QString();
    if (text.isEmpty()) {
        value.reset();
        return optional;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}
} // namespace

CheckLimitsDialog::CheckLimitsDialog(const CheckLimits& limits, QWidget* parent)
    : QDialog(parent), m_limits(limits) {
    setWindowTitle(tr("检验限值"));

    auto* methodsBox = new QGroupBox(tr("各测定方法"), this);
    m_methods = new QTableWidget(4, 3, methodsBox);
    m_methods->setObjectName(QStringLiteral("methodLimits"));
    m_methods->setHorizontalHeaderLabels({tr("重复性限 ±s"), tr("相对粘度 ≥"), tr("相对粘度 <")});
    for (int row = 0; row < 4; ++row) {
        // Methods are numbered from 1, so row 0 is method 1 and row 3 is method 4; readTables()
        // uses the same mapping.
        m_methods->setVerticalHeaderItem(row, new QTableWidgetItem(methodName(row + 1)));
        const MethodLimits& m = limits.forMethod(row + 1);
        m_methods->setItem(row, 0, new QTableWidgetItem(QString::number(m.repeatability)));
        m_methods->setItem(row, 1, new QTableWidgetItem(numberText(m.minRelative)));
        m_methods->setItem(row, 2, new QTableWidgetItem(numberText(m.maxRelative)));
    }
    m_methods->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Makes room for all four rows and the header, so the table needs no vertical scrolling.
    m_methods->setMinimumHeight(m_methods->verticalHeader()->length() +
                                m_methods->horizontalHeader()->height() + 4);
    // Wide enough for every column's title: the English ones are longer.
    int titlesWidth = m_methods->verticalHeader()->sizeHint().width() + 2 * m_methods->frameWidth();
    for (int column = 0; column < m_methods->columnCount(); ++column)
        titlesWidth += m_methods->horizontalHeader()->sectionSizeHint(column);
    m_methods->setMinimumWidth(titlesWidth);
    (new QVBoxLayout(methodsBox))->addWidget(m_methods);

    m_blankAge = new QDoubleSpinBox(this);
    m_blankAge->setObjectName(QStringLiteral("blankAgeHours"));
    // The upper end is 8760 hours, one year of 365 days. The range must be set before the value,
    // because setValue() clamps: with the default maximum of 99.99, a stored 168 would become
    // 99.99.
    m_blankAge->setRange(0.5, 24 * 365);
    m_blankAge->setDecimals(1);
    m_blankAge->setSuffix(tr(" 小时"));
    m_blankAge->setValue(limits.blankAgeHours);
    auto* ageRow = new QFormLayout;
    ageRow->addRow(tr("空白时间有效期:"), m_blankAge);

    auto* controlsBox = new QGroupBox(tr("质控样品"), this);
    m_controls = new QTableWidget(int(limits.controls.size()), 3, controlsBox);
    m_controls->setObjectName(QStringLiteral("controlSamples"));
    m_controls->setHorizontalHeaderLabels({tr("样品号"), tr("标准值"), tr("允差 ±")});
    for (int row = 0; row < int(limits.controls.size()); ++row) {
        const ControlSample& c = limits.controls[std::size_t(row)];
        m_controls->setItem(row, 0, new QTableWidgetItem(c.sample));
        m_controls->setItem(row, 1, new QTableWidgetItem(QString::number(c.certified)));
        m_controls->setItem(row, 2, new QTableWidgetItem(QString::number(c.tolerance)));
    }
    m_controls->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* add = new QPushButton(tr("添加"), controlsBox);
    add->setObjectName(QStringLiteral("addControlButton"));
    auto* remove = new QPushButton(tr("删除"), controlsBox);
    remove->setObjectName(QStringLiteral("removeControlButton"));
    // Only the sample cell gets an item, and it is opened for typing at once. The other two cells
    // count as empty, so OK refuses the row until both hold numbers.
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_controls->rowCount();
        m_controls->insertRow(row);
        auto* sample = new QTableWidgetItem;
        m_controls->setItem(row, 0, sample);
        m_controls->setCurrentCell(row, 0);
        m_controls->editItem(sample);
    });
    // currentRow() is -1 when no cell is current, and then nothing is removed.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_controls->currentRow() >= 0)
            m_controls->removeRow(m_controls->currentRow());
    });
    auto* controlsLayout = new QVBoxLayout(controlsBox);
    controlsLayout->addWidget(m_controls);
    auto* controlButtons = new QHBoxLayout;
    controlButtons->addStretch();
    controlButtons->addWidget(add);
    controlButtons->addWidget(remove);
    controlsLayout->addLayout(controlButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CheckLimitsDialog::onOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(methodsBox);
    layout->addLayout(ageRow);
    layout->addWidget(controlsBox);
    layout->addWidget(buttons);
    resize(std::max(520, sizeHint().width()), 460);
}

// Returns false at the first bad cell, and by then `limits` may already hold some of the new
// values, so the caller must pass a copy it can throw away.
bool CheckLimitsDialog::readTables(CheckLimits& limits) {
    const auto refuse = [this](QTableWidget* table, int row, int column, const QString& text) {
        table->setCurrentCell(row, column);
        table->setFocus();
        zelvWarning(this, text);
        return false;
    };
    for (int row = 0; row < 4; ++row) {
        MethodLimits& m = limits.forMethod(row + 1);
        // Read through a local optional because the field is a plain double. cellNumber() returns
        // true for a required cell only with a value set, so the dereference after || is reached
        // only when there is one.
        std::optional<double> repeatability;
        if (!cellNumber(m_methods, row, 0, false, repeatability) || *repeatability <= 0)
            return refuse(m_methods, row, 0, tr("重复性限须为大于0的数!"));
        m.repeatability = *repeatability;
        if (!cellNumber(m_methods, row, 1, true, m.minRelative))
            return refuse(m_methods, row, 1, tr("相对粘度下限须为数字或留空!"));
        if (!cellNumber(m_methods, row, 2, true, m.maxRelative))
            return refuse(m_methods, row, 2, tr("相对粘度上限须为数字或留空!"));
        // The lower limit is inclusive and the upper one exclusive, as the column titles say, so
        // equal limits, such as 2 and 2, would admit no value. With either cell empty there is
        // nothing to compare.
        if (m.minRelative && m.maxRelative && *m.minRelative >= *m.maxRelative)
            return refuse(m_methods, row, 2, tr("相对粘度上限须大于下限!"));
    }
    limits.blankAgeHours = m_blankAge->value();
    // The list is rebuilt from the table, so removed rows disappear and the order of the rows
    // becomes the stored order.
    limits.controls.clear();
    for (int row = 0; row < m_controls->rowCount(); ++row) {
        const QTableWidgetItem* sample = m_controls->item(row, 0);
        ControlSample c;
        c.sample = sample ? sample->text().trimmed() : QString();
        if (c.sample.isEmpty())
            return refuse(m_controls, row, 0, tr("质控样品号不能为空!"));
        std::optional<double> certified;
        std::optional<double> tolerance;
        if (!cellNumber(m_controls, row, 1, false, certified))
            return refuse(m_controls, row, 1, tr("标准值须为数字!"));
        if (!cellNumber(m_controls, row, 2, false, tolerance) || *tolerance < 0)
            return refuse(m_controls, row, 2, tr("允差须为不小于0的数!"));
        c.certified = *certified;
        c.tolerance = *tolerance;
        limits.controls.push_back(c);
    }
    return true;
}

// Moving the focus from the cell's editor to its table makes the editor commit its text to the
// item. This must happen before readTables(), which sees only the items and would otherwise read
// the old text.
void CheckLimitsDialog::onOK() {
    // An edit still open in a cell counts.
    for (QTableWidget* table : {m_methods, m_controls})
        if (QWidget* editor = table->focusWidget(); editor && editor != table)
            table->setFocus();
    // m_limits is assigned only after every cell has passed, so a refused attempt or Cancel leaves
    // it as it was.
    CheckLimits limits = m_limits;
    if (!readTables(limits))
        return;
    m_limits = limits;
    accept();
}
