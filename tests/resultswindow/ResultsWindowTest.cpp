// The results window: filters typed and clicked as an operator does, a run's
// details, new runs appearing live, and the export from the window.
#include "ui/ResultsWindow.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "core/text/Gbk.h"
#include "reports/ChartCanvas.h"
#include "ui/ChartsDialog.h"
#include "ui/ResultsTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

RunRecord stored(int n) {
    RunRecord r;
    r.runId = QStringLiteral("run-%1").arg(n);
    r.recordedAt = QDateTime(QDate(2026, 12, 1 + n), QTime(9, 0), QTimeZone::utc())
                       .toString(Qt::ISODateWithMs);
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    r.unit = 1 + n % 6;
    r.method = 1;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("%1").arg(n % 2 ? 8 : 9, 3, 10, QLatin1Char('0'));
    r.sample = QStringLiteral("%1").arg(100 + n, 8, 10, QLatin1Char('0'));
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    r.times = {137.5f, 138.0f + float(n) / 100.0f};
    r.average = 137.8f;
    r.relativeViscosity = 1.45f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    r.operatorName = QStringLiteral("张工");
    r.checks = {{QStringLiteral("repeatability"), n != 3, 0.25, QStringLiteral("0.2")}};
    return r;
}

class ResultsWindowTest : public ::testing::Test {
protected:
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
        m_window = new ResultsWindow(m_url, m_settings);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    void TearDown() override { delete m_window; }

    QStringList shownIds() const {
        QStringList ids;
        for (int row = 0; row < m_window->model().rowCount(); ++row)
            ids << m_window->model().runAt(row)->runId;
        return ids;
    }
    template <typename T> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    QString m_url;
    StationSettings m_settings;
    ResultsWindow* m_window = nullptr;
};

TEST_F(ResultsWindowTest, ShowsNewestFirstAndFiltersAsTheOperatorTypesAndClicks) {
    EXPECT_EQ(shownIds(), (QStringList{"run-6", "run-5", "run-4", "run-3", "run-2", "run-1"}));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 6 条"));

    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("8"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    EXPECT_EQ(shownIds(), (QStringList{"run-5", "run-3", "run-1"}));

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
    const QRect cell = table->visualRect(m_window->model().index(3, ResultsTableModel::Sample));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const QString details = child<QTextBrowser>("runDetails")->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("00000103"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("137.50"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("138.03"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("重复性"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("不合格"))) << details.toStdString();
}

TEST_F(ResultsWindowTest, NewRunsAppearAtTheTopWhenTheyPassTheFilter) {
    RunRecord fresh = stored(7);
    m_window->addRecorded(fresh);
    EXPECT_EQ(shownIds().first(), QStringLiteral("run-7"));
    EXPECT_EQ(child<QLabel>("countLabel")->text(), QStringLiteral("共 7 条"));

    QTest::keyClicks(child<QLineEdit>("tubeFilter"), QStringLiteral("9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3; }, 3000));
    RunRecord otherTube = stored(9); // tube 008
    otherTube.runId = QStringLiteral("run-9");
    m_window->addRecorded(otherTube);
    EXPECT_EQ(shownIds().size(), 3);
}

TEST_F(ResultsWindowTest, SortsByAClickedColumnHeader) {
    QHeaderView* header = child<QTableView>("runTable")->horizontalHeader();
    const int x = header->sectionViewportPosition(ResultsTableModel::Tube) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    const QStringList ids = shownIds();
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
    ASSERT_TRUE(m_window->exportTo(path, QStringLiteral("gbk"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 4); // header and three runs
    EXPECT_TRUE(bytes.contains(toGbk(QStringLiteral("张工"))));
    EXPECT_FALSE(m_window->exportTo(m_dir.filePath(QStringLiteral("missing/out.csv")),
                                    QStringLiteral("utf-8"), &error));
}

TEST_F(ResultsWindowTest, RefusesAGbkExportOfWhatGbkCannotHoldAndWritesNothing) {
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
        RunRecord r = stored(7);
        r.operatorName = QStringLiteral("😀emoji€");
        ASSERT_EQ(store.append(r, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    const QString path = m_dir.filePath(QStringLiteral("out.csv"));
    QString error;
    EXPECT_FALSE(m_window->exportTo(path, QStringLiteral("gbk"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("（运行 run-7）的 operator 字段“😀emoji€”")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8（带BOM"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(m_window->exportTo(path, QStringLiteral("utf-8-bom"), &error))
        << error.toStdString();
}

} // namespace

namespace {
TEST_F(ResultsWindowTest, DrawsTheFilteredRunsAsAControlChart) {
    useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));
    QTest::mouseClick(child<QPushButton>("chartButton"), Qt::LeftButton);
    auto* charts = m_window->findChild<ChartsDialog*>();
    ASSERT_TRUE(charts);
    auto* kind = charts->findChild<QComboBox*>(QStringLiteral("chartKind"));
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down); // 产品结果控制图
    auto* sample = charts->findChild<QLineEdit*>(QStringLiteral("sampleEdit"));
    QTest::keyClicks(sample, QStringLiteral("00000"));
    QTest::mouseClick(charts->findChild<QCheckBox*>(QStringLiteral("prefixCheck")), Qt::LeftButton);
    QTest::mouseClick(charts->findChild<QPushButton*>(QStringLiteral("drawButton")),
                      Qt::LeftButton);
    const ChartData& chart = charts->view()->chart();
    EXPECT_EQ(chart.kind, ChartKind::Result);
    ASSERT_FALSE(chart.series.empty());
    EXPECT_EQ(chart.series[0].points.size(), 6u);
    EXPECT_TRUE(chart.control.has_value());
}

// Without the chart module the dialog opens all the same, says why there is
// no chart, and offers nothing to draw or save.
TEST_F(ResultsWindowTest, ChartsWithoutTheChartModuleSayWhy) {
    QTemporaryDir empty;
    useChartModuleFolder(empty.path());
    QTest::mouseClick(child<QPushButton>("chartButton"), Qt::LeftButton);
    auto* charts = m_window->findChild<ChartsDialog*>();
    ASSERT_TRUE(charts);
    EXPECT_EQ(charts->view(), nullptr);
    auto* reason = charts->findChild<QLabel*>(QStringLiteral("chartView"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->text().startsWith(QStringLiteral("图表组件 zelv-charts 无法加载")))
        << reason->text().toStdString();
    EXPECT_FALSE(charts->findChild<QPushButton*>(QStringLiteral("drawButton"))->isEnabled());
    EXPECT_FALSE(charts->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
    useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));
}
} // namespace
