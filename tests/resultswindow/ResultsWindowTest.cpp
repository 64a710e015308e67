// The results window: filters typed and clicked as an operator does, a run's
// details, new runs appearing live, and the export from the window.
#include "ui/ResultsWindow.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "core/text/Gbk.h"
#include "core/text/Language.h"
#include "reports/ChartCanvas.h"
#include "ui/ChartsDialog.h"
#include "ui/ResultsTableModel.h"

#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Builds one finished run whose fields follow from n, so the tests can state expected ids, tubes
// and flow times by hand. The tests use 1 to 9; n is also a day offset in December 2026, so above
// 30 the date would be invalid.
RunRecord stored(int n) {
    RunRecord r;
    r.runId = QStringLiteral("run-%1").arg(n);
    // A larger n means a later day: run-1 is on 2 December, run-6 on 7 December. The newest-first
    // order expected by the tests rests on this.
    r.recordedAt = QDateTime(QDate(2026, 12, 1 + n), QTime(9, 0), QTimeZone::utc())
                       .toString(Qt::ISODateWithMs);
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    // Units stay within 1 to 6: n = 5 gives unit 6, and n = 6 wraps round to unit 1.
    r.unit = 1 + n % 6;
    r.method = 1;
    r.mode = QStringLiteral("sample");
    // Odd n gives tube "008", even n "009". Runs 1 to 6 therefore split three and three, which the
    // filter, sort and export tests count on.
    r.tube = QStringLiteral("%1").arg(n % 2 ? 8 : 9, 3, 10, QLatin1Char('0'));
    // Padded to eight digits, so run 3 has sample "00000103" and the six stored samples share the
    // prefix "00000".
    r.sample = QStringLiteral("%1").arg(100 + n, 8, 10, QLatin1Char('0'));
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    // The second time carries n in its hundredths, 138.03 for run 3, so the details can be
    // recognised as those of one particular run.
    r.times = {137.5f, 138.0f + float(n) / 100.0f};
    r.average = 137.8f;
    r.relativeViscosity = 1.45f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    r.operatorName = QStringLiteral("张工");
    // Run 3 alone records a failed check. The value 0.25 and limit "0.2" are the same for all
    // runs; pass or fail is set by hand here and not worked out from the times.
    r.checks = {{QStringLiteral("repeatability"), n != 3, 0.25, QStringLiteral("0.2")}};
    return r;
}

// Gives each test a temporary store of six runs, a settings profile of its own and an open window.
// Widgets are reached by object name and driven with simulated keys and clicks, so renaming an
// object in the window breaks these tests.
class ResultsWindowTest : public ::testing::Test {
protected:
    // The order matters: the runs are stored before the window opens on the file, and the profile
    // is named before its saved geometry is removed and the window is built from it. A failed
    // ASSERT leaves m_window null and skips the test body.
    void SetUp() override {
        m_url = m_dir.filePath(QStringLiteral("zelv-results.sqlite"));
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
        for (int n = 1; n <= 6; ++n) {
            RunRecord r = stored(n);
            ASSERT_EQ(store.append(r, &error), ResultsStore::Append::Added);
        }
        m_settings.setProfileCompany(QStringLiteral("zelv-results-window-test"));
        // Each test opens the window as for the first time.
        QSettings(m_settings.profileCompany(), QStringLiteral("ZELV"))
            .remove(ResultsWindow::kGeometryKey);
        m_window = new ResultsWindow(m_url, m_settings);
        m_window->show();
        // Clicks and cell positions need a window that is laid out and on screen, so wait for that
        // before the test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    // Runs before the members are destroyed, so the window is gone before its temporary folder is
    // removed. Deleting null does nothing, which covers a failed SetUp and a test that has given
    // the window up.
    void TearDown() override { delete m_window; }

    // Reads the ids from the model in row order, so comparing the list checks both which runs pass
    // the filters and how they are sorted.
    QStringList shownIds() const {
        QStringList ids;
        for (int row = 0; row < m_window->model().rowCount(); ++row)
            ids << m_window->model().runAt(row)->runId;
        return ids;
    }
    // Searches the whole tree below the window and gives null if no object has both this name and
    // type T. Most callers use the result unchecked, so a wrong name ends in a crash and not in a
    // failed expectation.
    template <typename T> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Opens the charts dialog with the chart module and picks the kind that
    // stands `downs` entries below the first, with the keyboard.
    ChartsDialog* chartsOfKind(int downs) {
        // Set before the click, so that the dialog finds the module folder in place when it opens.
        useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));
        // The click returns with the dialog still open, which is why it can be looked up straight
        // afterwards. A null result means that it did not open, and callers assert on it.
        QTest::mouseClick(child<QPushButton>("chartButton"), Qt::LeftButton);
        auto* charts = m_window->findChild<ChartsDialog*>();
        if (!charts)
            return nullptr;
        auto* kind = charts->findChild<QComboBox*>(QStringLiteral("chartKind"));
        kind->setFocus();
        // One Down key moves the choice by one entry, so the order of the kinds in the combo box
        // is part of what callers rely on: 1 is the control chart, 2 the spread chart.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(kind, Qt::Key_Down);
        return charts;
    }

    // Declared first and so destroyed last, after the settings and the path that points into it.
    QTemporaryDir m_dir;
    QString m_url;
    StationSettings m_settings;
    // Owned by the fixture and deleted in TearDown. A test that closes the window must set this to
    // null, because a closed window deletes itself.
    ResultsWindow* m_window = nullptr;
};

TEST_F(ResultsWindowTest, ShowsNewestFirstAndFiltersAsTheOperatorTypesAndClicks) {
    EXPECT_EQ(shownIds(), (QStringList{"run-6", "run-5", "run-4", "run-3", "run-2", "run-1"}));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 6 条"));

    // A single "8" is enough to find tube "008", so part of a number matches. The list is polled
    // for up to 3 seconds because the filter need not have taken effect when the key call returns.
    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("8"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    EXPECT_EQ(shownIds(), (QStringList{"run-5", "run-3", "run-1"}));

    // The two filters combine: of runs 5, 3 and 1 on tube 008, run 3 alone has a failed check. The
    // result is read at once, without waiting.
    QTest::mouseClick(child<QCheckBox>("failedOnly"), Qt::LeftButton);
    EXPECT_EQ(shownIds(), QStringList{"run-3"});
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 1 条"));

    // Clearing the tube shows every failed run again.
    QLineEdit* tube = child<QLineEdit>("tubeFilter");
    tube->setFocus();
    QTest::keyClick(tube, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds() == QStringList{"run-3"}; }, 3000));
}

TEST_F(ResultsWindowTest, AClickedRunShowsItsFlowTimesChecksAndReport) {
    QTableView* table = child<QTableView>("runTable");
    // Newest first puts run-6 in row 0, so row 3 is run-3, the run with the failed check.
    // visualRect gives viewport coordinates, hence the click goes to the viewport and not to the
    // table.
    const QRect cell = table->visualRect(m_window->model().index(3, ResultsTableModel::Sample));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const QString details = child<QTextBrowser>("runDetails")->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("00000103"))) << details.toStdString();
    // Flow times are printed with two decimals: 137.5 appears as "137.50", and the second time of
    // run 3 is 138 + 3/100.
    EXPECT_TRUE(details.contains(QStringLiteral("137.50"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("138.03"))) << details.toStdString();
    // The record holds the check as "repeatability"; the details must show its Chinese name and
    // the word for a failed check.
    EXPECT_TRUE(details.contains(QStringLiteral("重复性"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("不合格"))) << details.toStdString();
    // The check's value as the flow times are printed, value and limit with units.
    EXPECT_TRUE(details.contains(QStringLiteral("0.25 s"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("±0.2 s"))) << details.toStdString();
}

// Opened on an empty store, the window widens its columns for the runs
// that come afterwards: no "202…" for a time, no "COM…" for a unit.
TEST_F(ResultsWindowTest, ColumnsWidenForRunsThatArriveAfterOpeningEmpty) {
    // A second window on a file of its own, since the fixture's window already holds six runs and
    // would have sized its columns to them.
    ResultsWindow window(m_dir.filePath(QStringLiteral("empty.sqlite")), m_settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* table = window.findChild<QTableView*>(QStringLiteral("runTable"));
    ASSERT_EQ(window.model().rowCount(), 0);
    for (int n = 1; n <= 3; ++n)
        window.addRecorded(stored(n));
    ASSERT_EQ(window.model().rowCount(), 3);
    QHeaderView* header = table->horizontalHeader();
    // The width the column's texts need, as the view measures them.
    const QAbstractItemView* view = table;
    // The hint is asked through the QAbstractItemView pointer because QTableView makes
    // sizeHintForColumn protected. Widening may come after the runs are added, so each column gets
    // up to 2 seconds, and both widths are read afresh on every try.
    for (int column = 0; column < ResultsTableModel::ColumnCount; ++column) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return header->sectionSize(column) >= view->sizeHintForColumn(column); }, 2000))
            << "column " << column << ": " << header->sectionSize(column) << " < "
            << view->sizeHintForColumn(column);
    }
}

// A store without accounts has no review: no state column, filter or
// signing commands, and one run chosen at a time.
TEST_F(ResultsWindowTest, WithoutAccountsThereIsNoReview) {
    // ColumnCount covers just the columns shown without accounts, so an extra state column would
    // make the counts differ.
    EXPECT_EQ(m_window->model().columnCount(), int(ResultsTableModel::ColumnCount));
    // Searched as plain QWidget, so one loop covers the combo box, the buttons and the label. They
    // must not exist at all; being hidden would not pass.
    for (const char* name :
         {"reviewFilter", "reviewButton", "approveButton", "rejectButton", "pendingLabel"})
        EXPECT_EQ(m_window->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(child<QTableView>("runTable")->selectionMode(), QAbstractItemView::SingleSelection);
}

// 导出 says how many runs went into which file.
TEST_F(ResultsWindowTest, ExportSaysHowManyRunsWentToWhichFile) {
    // Tube "009" belongs to runs 2, 4 and 6. Waiting for the three rows makes sure the export
    // starts from the filtered list.
    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("9"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    QStringList boxes;
    // The hook collects the message texts for the comparison below. It holds a reference to the
    // local list, so it has to be taken out before the test returns.
    setMessageBoxHook(
        [&boxes](const QString&, const QString& text, QMessageBox::Icon) { boxes << text; });
    const QString path = m_dir.filePath(QStringLiteral("runs.csv"));
    // The file dialog gets the name typed, the encoding question a Return.
    bool named = false;
    bool encoded = false;
    QDeadlineTimer deadline(10000);
    // The click on export does not return until its dialogs are answered. They run their own event
    // loop, in which this timer fires and plays the operator, so it must be started before the
    // click.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // After 10 seconds every tick sends Escape to the dialog on top, so the click can return
        // and the expectations below report what was not reached.
        if (deadline.hasExpired()) { // the test fails rather than hangs
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            // The name is typed on the first tick only. If the dialog is still there on a later
            // one, the text already matches and just Return is pressed again.
            if (name->text() != path) {
                // Without its completer the field holds exactly what is typed, and selecting all
                // first makes the path replace any name already suggested.
                name->setCompleter(nullptr);
                name->selectAll();
                QTest::keyClicks(name, path);
            }
            named = true;
            QTest::keyClick(name, Qt::Key_Return);
        } else if (qobject_cast<QInputDialog*>(modal)) {
            encoded = true;
            QTest::keyClick(modal, Qt::Key_Return);
        }
    });
    answer.start(20);
    QTest::mouseClick(child<QPushButton>("exportButton"), Qt::LeftButton);
    answer.stop();
    // Cleared here because the hook refers to `boxes`, which ends with this test, while the hook
    // itself would stay set for the tests that follow.
    setMessageBoxHook({});
    EXPECT_TRUE(named);
    EXPECT_TRUE(encoded);
    // Comparing the whole list also shows that there was exactly one message, with the path in the
    // platform's own separators.
    EXPECT_EQ(
        boxes,
        QStringList{
            QStringLiteral("已导出 3 条结果到文件：\n%1").arg(QDir::toNativeSeparators(path))});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 4); // header and three runs
}

// The window opens within the screen, and where the operator left it.
TEST_F(ResultsWindowTest, OpensWithinTheScreenAndReopensWhereItWasLeft) {
    const QRect available = m_window->screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so the whole window must fit and not just
    // its contents.
    EXPECT_TRUE(available.contains(m_window->frameGeometry()))
        << m_window->frameGeometry().width() << "x" << m_window->frameGeometry().height();
    // An offset from the corner of the usable area tells a restored position from a default one.
    // The size is at least 600 by 380 but not below the window's minimum hint, since a smaller one
    // would be enlarged and the wait below would fail.
    const QRect chosen(available.topLeft() + QPoint(30, 40),
                       m_window->minimumSizeHint().expandedTo(QSize(600, 380)));
    m_window->setGeometry(chosen);
    // The window system may apply a move or resize later, so wait until it has taken hold;
    // otherwise closing could save the old geometry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->geometry() == chosen; }, 2000));
    m_window->close();  // as the window system's close button does
    m_window = nullptr; // it deletes itself
    // No event loop runs between these lines, so the pending deletion is carried out by hand. The
    // first window is then gone before its saved state is read and a second one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // SetUp removed this key, so a value here can only have been saved since this window was
    // opened.
    EXPECT_FALSE(QSettings(m_settings.profileCompany(), QStringLiteral("ZELV"))
                     .value(ResultsWindow::kGeometryKey)
                     .toByteArray()
                     .isEmpty());

    // Stored in m_window again, so TearDown deletes this one.
    m_window = new ResultsWindow(m_url, m_settings);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    EXPECT_EQ(m_window->geometry(), chosen);
}

TEST_F(ResultsWindowTest, NewRunsAppearAtTheTopWhenTheyPassTheFilter) {
    RunRecord fresh = stored(7);
    // Run 7 is dated a day after run 6, so it belongs in row 0 without any reload by the test.
    m_window->addRecorded(fresh);
    EXPECT_EQ(shownIds().first(), QStringLiteral("run-7"));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 7 条"));

    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    // Nine is odd, so this run is on tube 008 and must stay out while the filter asks for "9". The
    // three rows left are runs 2, 4 and 6.
    RunRecord otherTube = stored(9); // tube 008
    otherTube.runId = QStringLiteral("run-9");
    m_window->addRecorded(otherTube);
    EXPECT_EQ(shownIds().size(), 3);
}

TEST_F(ResultsWindowTest, SortsByAClickedColumnHeader) {
    QHeaderView* header = child<QTableView>("runTable")->horizontalHeader();
    // The position is relative to the header's viewport, where the click is sent; 5 pixels further
    // lands inside the column and not on its edge.
    const int x = header->sectionViewportPosition(ResultsTableModel::Tube) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    const QStringList ids = shownIds();
    // With three runs per tube, a sorted list changes tube between rows 2 and 3. The checks
    // compare those rows with row 0 and leave the direction of the sort open.
    ASSERT_EQ(ids.size(), 6);
    // Tubes 008 first or 009 first, never mixed.
    const QString first = m_window->model().runAt(0)->tube;
    EXPECT_EQ(m_window->model().runAt(2)->tube, first);
    EXPECT_NE(m_window->model().runAt(3)->tube, first);
}

TEST_F(ResultsWindowTest, ExportsTheFilteredRunsInTheChosenEncoding) {
    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    QString error;
    const QString path = m_dir.filePath(QStringLiteral("out.csv"));
    // exportTo does the export without the file and encoding dialogs, so path and encoding are
    // given directly.
    ASSERT_TRUE(m_window->exportTo(path, QStringLiteral("gbk"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 4); // header and three runs
    // The expected bytes come from the same text run through toGbk. Finding them shows that the
    // name was written in the chosen encoding.
    EXPECT_TRUE(bytes.contains(toGbk(QStringLiteral("张工"))));
    // The folder "missing" does not exist, so the file cannot be created, and the export must
    // report that by returning false.
    EXPECT_FALSE(m_window->exportTo(m_dir.filePath(QStringLiteral("missing/out.csv")),
                                    QStringLiteral("utf-8"), &error));
}

TEST_F(ResultsWindowTest, RefusesAGbkExportOfWhatGbkCannotHoldAndWritesNothing) {
    {
        // The block closes this store again before the export. Run 7 goes into the file without
        // addRecorded, so the window is not told of it, yet the refusal below must name it: the
        // export reads what the store holds.
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
        RunRecord r = stored(7);
        // The emoji has no GBK code, so this one field is enough to make the whole export fail.
        r.operatorName = QStringLiteral("😀emoji€");
        ASSERT_EQ(store.append(r, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    const QString path = m_dir.filePath(QStringLiteral("out.csv"));
    QString error;
    EXPECT_FALSE(m_window->exportTo(path, QStringLiteral("gbk"), &error));
    // The message has to lead the operator to the place: the run, the field and its text, followed
    // by an encoding that would work.
    EXPECT_TRUE(error.contains(QStringLiteral("（运行 run-7）的 operator 字段“😀emoji€”")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8（带BOM"))) << error.toStdString();
    // A refused export leaves no file behind, not even an empty one or one holding the runs before
    // the bad one.
    EXPECT_FALSE(QFile::exists(path));
    // Same runs and same path, now in UTF-8 with a byte order mark: it succeeds, so the refusal
    // was about the encoding alone.
    EXPECT_TRUE(m_window->exportTo(path, QStringLiteral("utf-8-bom"), &error))
        << error.toStdString();
}

} // namespace

namespace {
TEST_F(ResultsWindowTest, DrawsTheFilteredRunsAsAControlChart) {
    ChartsDialog* charts = chartsOfKind(1); // 产品结果控制图
    ASSERT_TRUE(charts);
    auto* sample = charts->findChild<QLineEdit*>(QStringLiteral("sampleEdit"));
    // No sample is called "00000"; the six run from 00000101 to 00000106. They are found only with
    // the prefix box ticked, so both steps must come before drawing.
    QTest::keyClicks(sample, QStringLiteral("00000"));
    QTest::mouseClick(charts->findChild<QCheckBox*>(QStringLiteral("prefixCheck")), Qt::LeftButton);
    QTest::mouseClick(charts->findChild<QPushButton*>(QStringLiteral("drawButton")),
                      Qt::LeftButton);
    const ChartData& chart = charts->view()->chart();
    EXPECT_EQ(chart.kind, ChartKind::Result);
    // Fatal on purpose: the next line reads series[0], which must exist.
    ASSERT_FALSE(chart.series.empty());
    EXPECT_EQ(chart.series[0].points.size(), 6u);
    EXPECT_TRUE(chart.control.has_value());
}

// The spread chart counts the runs, not the points of the limit line drawn
// beside them.
TEST_F(ResultsWindowTest, TheSpreadChartCountsRunsNotItsLimitLine) {
    ChartsDialog* charts = chartsOfKind(2); // 流出时间离散
    ASSERT_TRUE(charts);
    QTest::mouseClick(charts->findChild<QPushButton*>(QStringLiteral("drawButton")),
                      Qt::LeftButton);
    ASSERT_EQ(charts->view()->chart().kind, ChartKind::Spread);
    // Six runs, each 0.25 s or more off its mean against the default 0.2 s.
    EXPECT_EQ(charts->findChild<QLabel*>(QStringLiteral("chartSummary"))->text(),
              QStringLiteral("6 个点，6 个点超出重复性限"));
}

// Without the chart module the dialog opens all the same, says why there is
// no chart, and offers nothing to draw or save.
TEST_F(ResultsWindowTest, ChartsWithoutTheChartModuleSayWhy) {
    // A fresh, empty folder stands for an installation without the module.
    QTemporaryDir empty;
    useChartModuleFolder(empty.path());
    QTest::mouseClick(child<QPushButton>("chartButton"), Qt::LeftButton);
    auto* charts = m_window->findChild<ChartsDialog*>();
    ASSERT_TRUE(charts);
    // Without the module there is no canvas, so view() is null and must be checked before use. The
    // reason appears in a label named "chartView".
    EXPECT_EQ(charts->view(), nullptr);
    auto* reason = charts->findChild<QLabel*>(QStringLiteral("chartView"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->text().startsWith(QStringLiteral("图表组件 zelv-charts 无法加载")))
        << reason->text().toStdString();
    EXPECT_FALSE(charts->findChild<QPushButton*>(QStringLiteral("drawButton"))->isEnabled());
    EXPECT_FALSE(charts->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
    // Puts the real folder back, since the empty one is deleted when this test returns.
    useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));
}
// Switched to English while it is open, the window reads in English: its
// headers, filters, buttons, cells, count and the chosen run's details, and
// the open chart with them. Switched back, it reads in Chinese again.
TEST_F(ResultsWindowTest, SwitchedToEnglishWhileOpenItReadsInEnglish) {
    // The language applies to the whole program and not to one window. The guard puts it back even
    // when an ASSERT leaves the test early, so later tests still find their Chinese texts.
    const Language before = installedLanguage();
    const auto restore = qScopeGuard([before] { installLanguage(before); });
    // Drawn before the switch, so that the end of the test can see an existing chart change its
    // language without Draw being clicked again.
    ChartsDialog* charts = chartsOfKind(2); // the spread chart
    ASSERT_TRUE(charts);
    QTest::mouseClick(charts->findChild<QPushButton*>(QStringLiteral("drawButton")),
                      Qt::LeftButton);
    // Qt's own translation may be missing here; the programs' is built in.
    installLanguage(Language::English);
    ASSERT_EQ(installedLanguage(), Language::English);

    // The windows hear of the change from an event posted to each.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_window->windowTitle() == "Results" && charts->windowTitle() != "结果图表"; },
        3000))
        << m_window->windowTitle().toStdString();
    const auto header = [this](int column) {
        return m_window->model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    EXPECT_EQ(header(ResultsTableModel::Time), QStringLiteral("Time"));
    const std::pair<int, const char*> headers[] = {{ResultsTableModel::Unit, "Unit"},
                                                   {ResultsTableModel::Tube, "Tube no."},
                                                   {ResultsTableModel::Sample, "Sample no."},
                                                   {ResultsTableModel::Average, "Average time (s)"},
                                                   {ResultsTableModel::Checks, "Checks"}};
    for (const auto& [column, text] : headers)
        EXPECT_EQ(header(column), QString::fromUtf8(text));
    const std::pair<const char*, const char*> buttons[] = {{"exportButton", "Export..."},
                                                           {"chartButton", "Charts..."},
                                                           {"pdfButton", "PDF report..."},
                                                           {"printButton", "Print..."},
                                                           {"limsButton", "LIMS folder..."}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(child<QPushButton>(name)->text(), QString::fromUtf8(text)) << name;
    // Entry 0 stands for all units, so a unit's number is also its index, as with entry 3 here.
    EXPECT_EQ(child<QComboBox>("unitFilter")->itemText(0), QStringLiteral("All units"));
    EXPECT_EQ(child<QComboBox>("unitFilter")->itemText(3), QStringLiteral("Unit 3"));
    EXPECT_EQ(child<QComboBox>("modeFilter")->itemText(1), QStringLiteral("Sample"));
    EXPECT_EQ(child<QComboBox>("methodFilter")->itemText(1), QStringLiteral("GB 1:1"));
    EXPECT_EQ(child<QLineEdit>("tubeFilter")->placeholderText(), QStringLiteral("Tube no."));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("6 runs"));

    // Nothing the window itself says is left in Chinese (the operator's
    // name, data as entered, is not in these).
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    // Collects texts from the whole tree below the window, which includes the open charts dialog.
    // The pattern covers Chinese characters and punctuation as well as full-width forms such as
    // "（", which are easily left over in a translated text.
    QStringList shown;
    for (const QAbstractButton* b : m_window->findChildren<QAbstractButton*>())
        shown << b->text();
    for (const QLabel* l : m_window->findChildren<QLabel*>())
        shown << l->text();
    for (const QComboBox* box : m_window->findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
    for (int column = 0; column < m_window->model().columnCount(); ++column)
        for (int row = 0; row < m_window->model().rowCount(); ++row)
            shown << m_window->model().index(row, column).data().toString();
    for (const QString& text : shown)
        EXPECT_FALSE(chinese.match(text).hasMatch()) << text.toStdString();

    // The failed run, clicked: its check and details in English.
    QTest::mouseClick(child<QCheckBox>("failedOnly"), Qt::LeftButton);
    EXPECT_EQ(child<QCheckBox>("failedOnly")->text(), QStringLiteral("Failed checks only"));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("1 run"));
    EXPECT_EQ(m_window->model().index(0, ResultsTableModel::Checks).data().toString(),
              QStringLiteral("Repeatability"));
    QTableView* table = child<QTableView>("runTable");
    const QRect cell = table->visualRect(m_window->model().index(0, ResultsTableModel::Sample));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const QString details = child<QTextBrowser>("runDetails")->toPlainText();
    for (const char* word : {"Measuring method", "Tube no.", "Sample no.", "Intrinsic viscosity",
                             "Repeatability", "Fail", "Limit ±0.2 s"})
        EXPECT_TRUE(details.contains(QString::fromUtf8(word)))
            << word << " not in " << details.toStdString();

    // The chart open beside it is drawn again in English.
    EXPECT_EQ(charts->windowTitle(), QStringLiteral("Result charts"));
    EXPECT_EQ(charts->view()->chart().title, QStringLiteral("Flow-time repeatability"));
    EXPECT_FALSE(chinese.match(charts->findChild<QLabel*>(QStringLiteral("chartSummary"))->text())
                     .hasMatch());

    installLanguage(Language::Chinese);
    // The change reaches the windows by posted events, so the title is awaited first; the other
    // texts are read once it has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->windowTitle() == "结果查询"; }, 3000));
    EXPECT_EQ(header(ResultsTableModel::Time), QStringLiteral("时间"));
    EXPECT_EQ(child<QPushButton>("exportButton")->text(), QStringLiteral("导出..."));
    // The filter for failed checks is still on, so one run is counted: switching languages keeps
    // the operator's filters.
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 1 条"));
}
} // namespace
