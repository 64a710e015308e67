// Renders the results window and its charts as the operator sees them over
// the running station, and a one-run PDF report, for a look at them (and for
// the README): qdv2-sim plays the instrument on a pseudo-terminal, the station
// starts on it in a temporary folder whose results store holds a few weeks of
// runs, tests are started on two units, the results window opens (Ctrl+R), a
// run is chosen, and the charts are drawn from its 图表 button. The whole
// screen is saved each time, in the language the environment asks for.
//
//   xvfb-run -s '-screen 0 1366x768x24' results-screenshot QDV2_SIM OUTPUT_FOLDER
//
// writes results.png, results-details.png, chart-control.png, chart-spread.png,
// chart-one-day.png, one-run.pdf and icons.png (the toolbar's cut, copy and paste, enlarged) into
// OUTPUT_FOLDER.
#include "ScreenshotSupport.h"
#include "core/checks/CheckLimits.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunChecks.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "reports/ChartCanvas.h"
#include "reports/RunReport.h"
#include "ui/ChartsDialog.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/ResultsTableModel.h"
#include "ui/ResultsWindow.h"
#include "ui/Startup.h"
#include "ui/UnitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <cmath>
#include <cstdio>

namespace {

bool grabScreen(const QString& path) {
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// Four weeks of a lab's runs: each morning a blank run on tubes 7, 8 and 12,
// then samples of two products on them, one PVC grade among them.
std::vector<RunRecord> labRuns() {
    QRandomGenerator random(7);
    const auto noise = [&random](double size) { return (random.generateDouble() - 0.5) * size; };
    std::vector<RunRecord> runs;
    const QDateTime start(QDate(2026, 11, 16), QTime(0, 55), QTimeZone::utc());
    const QString tubes[] = {QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("012")};
    const double blanks[] = {100.02, 95.41, 98.47};
    CheckLimits limits;
    for (int day = 0; day < 28; ++day) {
        for (int t = 0; t < 3; ++t) {
            RunRecord r;
            r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            r.recordedAt = start.addDays(day).addSecs(t * 420).toString(Qt::ISODateWithMs);
            r.host = QStringLiteral("qc-lab-2");
            r.port = QStringLiteral("COM1");
            r.unit = t + 1;
            r.method = 1;
            r.mode = QStringLiteral("blank");
            r.tube = tubes[t];
            for (int i = 0; i < 3; ++i)
                r.times.push_back(float(blanks[t] + day * 0.004 + noise(0.12)));
            r.average = (r.times[0] + r.times[1] + r.times[2]) / 3.0f;
            r.endReason = RunRecord::kEndResult;
            r.operatorName = QStringLiteral("zhang");
            r.programVersion = QStringLiteral("1.4.0");
            runs.push_back(r);
        }
        const std::size_t blanksOfTheDay = runs.size() - 3;
        for (int s = 0; s < 4; ++s) {
            const bool pvc = s == 3;
            RunRecord r = runs[blanksOfTheDay + std::size_t(s % 3)];
            r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            r.recordedAt = start.addDays(day).addSecs(3600 + s * 900).toString(Qt::ISODateWithMs);
            r.unit = s + 1;
            r.mode = QStringLiteral("sample");
            r.method = pvc ? 4 : 1;
            r.sample = QStringLiteral("%1").arg(pvc ? 700 + day : 120 + day * 3 + s % 3, 8, 10,
                                                QLatin1Char('0'));
            r.blankTime = r.average;
            r.weight = pvc ? 0.25f : 0.125f;
            const double eta =
                pvc ? 1.76 + noise(0.02) : 1.52 + noise(0.015) + (day > 22 ? 0.02 : 0);
            r.times.clear();
            for (int i = 0; i < 3; ++i)
                r.times.push_back(
                    float(*r.blankTime * eta + noise(day == 12 && s == 1 ? 1.4 : 0.15)));
            r.average = (r.times[0] + r.times[1] + r.times[2]) / 3.0f;
            r.relativeViscosity = *r.average / *r.blankTime;
            const double etaR = double(*r.relativeViscosity);
            if (pvc) {
                r.result = float((etaR - 1) / 0.25 * 100);
                r.kValue = float(71.4 + noise(0.4));
                r.polymerisation = float(4960.37 + noise(30));
            } else {
                r.result = float((std::sqrt(1 + 1.4 * (etaR - 1)) - 1) / (2.8 * 0.125));
            }
            r.reportFile = QStringLiteral("/home/zhang/QDV2报告/%1.txt")
                               .arg(start.addDays(day).toString(QStringLiteral("yyMMdd")));
            r.checks = checkRun(r, limits, start.addDays(day).addSecs(-3600 * (s + 2)),
                                QDateTime::fromString(r.recordedAt, Qt::ISODateWithMs));
            runs.push_back(r);
        }
    }
    return runs;
}
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    installChosenLanguage();
    if (argc != 3) {
        std::fprintf(stderr, "usage: results-screenshot QDV2_SIM OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    QTemporaryDir dir;
    const QString line = dir.filePath(QStringLiteral("line"));
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", line, "--speed", "30", "--seed", "3"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "qdv2-sim did not start\n");
        return 1;
    }
    qputenv("ZELV_COM1", line.toLocal8Bit());
    QDir::setCurrent(dir.path());
    // The chart module where the build puts it.
    useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));

    // The lab's store, beside the reports as the station finds it.
    const std::vector<RunRecord> runs = labRuns();
    {
        QString error;
        ResultsStore store;
        const auto location =
            StoreLocation::parse(dir.filePath(QStringLiteral("zelv-results.sqlite")), &error);
        if (!location || !store.open(*location, &error)) {
            std::fprintf(stderr, "store: %s\n", qPrintable(error));
            return 1;
        }
        for (RunRecord run : runs)
            store.append(run, &error);
    }

    // Nothing of this run may touch the user's own settings.
    StationSettings app;
    app.setTubeFileFolder(dir.path());
    app.setProfileCompany(QStringLiteral("zelv-screenshot"));
    app.setInstanceName(QStringLiteral("zelv-screenshot"));
    app.setProfileValue(ResultsWindow::kGeometryKey, QVariant());
    // The lab's header is data, entered in the lab's own language.
    app.setProfileValue(RunReport::kHeaderKey,
                        installedLanguage() == Language::English
                            ? QStringLiteral("East China Fibre QC Centre, Viscosity Lab")
                            : QStringLiteral("华东化纤质检中心 粘度实验室"));
    setMessageBoxHook([](const QString&, const QString& text, QMessageBox::Icon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    std::unique_ptr<MainWindow> frame = initInstance(app);
    if (!frame)
        return 1;
    // No window manager maximises the window here: it takes the screen.
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    pause(1500);
    frame->arrangeUnits();
    pause(500);
    startUnit(frame->windowOfSlot(0)->view(), QStringLiteral("7"), QStringLiteral("100"));
    startUnit(frame->windowOfSlot(1)->view(), QStringLiteral("12"), QStringLiteral("98.5"));
    pause(6000);

    bool ok = true;
    ResultsWindow* results = frame->onResults();
    // In the lower part of the screen, so that the units' states and
    // pictures show above it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    results->setGeometry(screen.x() + 40, screen.y() + screen.height() * 2 / 5, screen.width() - 80,
                         screen.height() * 3 / 5 - 30);
    pause(1500);
    ok = grabScreen(output.filePath(QStringLiteral("results.png"))) && ok;
    auto* table = results->findChild<QTableView*>(QStringLiteral("runTable"));
    table->selectRow(1);
    pause(500);
    ok = grabScreen(output.filePath(QStringLiteral("results-details.png"))) && ok;

    results->findChild<QPushButton*>(QStringLiteral("chartButton"))->click();
    auto* charts = results->findChild<ChartsDialog*>();
    if (!charts)
        return 1;
    charts->move(results->geometry().topLeft() + QPoint(40, 30));
    auto* kind = charts->findChild<QComboBox*>(QStringLiteral("chartKind"));
    kind->setCurrentIndex(1);
    charts->findChild<QLineEdit*>(QStringLiteral("sampleEdit"))->setText(QStringLiteral("000001"));
    charts->findChild<QCheckBox*>(QStringLiteral("prefixCheck"))->setChecked(true);
    charts->draw();
    pause(1000);
    ok = grabScreen(output.filePath(QStringLiteral("chart-control.png"))) && ok;
    kind->setCurrentIndex(2);
    charts->draw();
    pause(1000);
    ok = grabScreen(output.filePath(QStringLiteral("chart-spread.png"))) && ok;

    // One day's runs of the product: the time axis in hours and minutes.
    charts->close();
    results->findChild<QCheckBox*>(QStringLiteral("useDates"))->setChecked(true);
    for (const char* name : {"fromDate", "toDate"})
        results->findChild<QDateEdit*>(QLatin1String(name))->setDate(QDate(2026, 12, 10));
    pause(500);
    results->findChild<QPushButton*>(QStringLiteral("chartButton"))->click();
    pause(500);
    charts = nullptr;
    for (ChartsDialog* dialog : results->findChildren<ChartsDialog*>())
        if (dialog->isVisible())
            charts = dialog;
    if (!charts)
        return 1;
    charts->move(results->geometry().topLeft() + QPoint(40, 30));
    charts->findChild<QComboBox*>(QStringLiteral("chartKind"))->setCurrentIndex(1);
    charts->findChild<QLineEdit*>(QStringLiteral("sampleEdit"))->setText(QStringLiteral("000001"));
    charts->findChild<QCheckBox*>(QStringLiteral("prefixCheck"))->setChecked(true);
    charts->draw();
    pause(1000);
    ok = grabScreen(output.filePath(QStringLiteral("chart-one-day.png"))) && ok;

    // One PVC run, as PDF 报告 writes it for the chosen run.
    RunRecord pvc;
    for (const RunRecord& run : runs)
        if (run.method == 4)
            pvc = run;
    RunReport report({pvc});
    report.setHeader(app.profileValue(RunReport::kHeaderKey).toString());
    QString error;
    const QString pdf = output.filePath(QStringLiteral("one-run.pdf"));
    const bool written = report.writePdf(pdf, &error);
    std::printf("%s %s %s\n", written ? "saved" : "could not save", qPrintable(pdf),
                qPrintable(error));
    ok = written && ok;

    // The toolbar's cut, copy and paste pictures, four times their size,
    // as drawn and as the disabled buttons show them.
    QImage icons(3 * 4 * 40, 2 * 4 * 40, QImage::Format_ARGB32);
    icons.fill(Qt::white);
    {
        QPainter painter(&icons);
        const QIcon tools[] = {cutIcon(), copyIcon(), pasteIcon()};
        for (int i = 0; i < 3; ++i)
            for (int mode = 0; mode < 2; ++mode) {
                const QPixmap small =
                    tools[i].pixmap(32, mode == 0 ? QIcon::Normal : QIcon::Disabled);
                painter.drawPixmap(QRect(i * 160 + 16, mode * 160 + 16, 128, 128), small);
            }
    }
    const QString iconsPath = output.filePath(QStringLiteral("icons.png"));
    ok = icons.save(iconsPath) && ok;
    std::printf("saved %s\n", qPrintable(iconsPath));

    frame->close();
    frame.reset();
    sim.terminate();
    sim.waitForFinished(3000);
    return ok ? 0 : 1;
}
