// The station in English: every window and dialog an operator can open, with
// every text it shows (titles, labels, buttons, menus, tooltips, table
// headers and cells, list and combo box items, logs), holds no Chinese
// character. The fixture's data is ASCII, so any Chinese is the program's.
#include "StationFixture.h"

#include "core/accounts/SignInChecker.h"
#include "core/results/ChainEvent.h"
#include "core/results/ResultsStore.h"
#include "core/text/Language.h"
#include "reports/ChartCanvas.h"
#include "ui/AuditWindow.h"
#include "ui/ChartsDialog.h"
#include "ui/ResultsTableModel.h"
#include "ui/ResultsWindow.h"
#include "ui/SignDialog.h"
#include "ui/SignInDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimeZone>
#include <QTimer>

namespace {

// Han characters, CJK punctuation and full-width forms.
const QRegularExpression
    kChinese(QStringLiteral("[\\x{2E80}-\\x{2FFF}\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}"
                            "\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));

// A language's own name in its own script, as every language menu shows it.
const QSet<QString> kLanguageNames = {QStringLiteral("中文")};

// The texts a person can read in a window, each with where it was found.
class TextWalk {
public:
    // Keeps a text only if it holds a Chinese character and is not, as a whole, a language's own
    // name: "中文" passes, while "中文 menu" would be recorded. Empty texts are dropped, so callers
    // pass whatever a widget returns without checking.
    void add(const QString& where, const QString& text) {
        if (!text.isEmpty() && text.contains(kChinese) && !kLanguageNames.contains(text))
            m_chinese << where + QStringLiteral(": ") + text;
    }

    // Calls itself for submenus, with the path so far as the new prefix, so a finding reads like
    // "... > &File > &Open".
    void addActions(const QString& where, const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QString name = where + QStringLiteral(" > ") + action->text();
            add(name, action->text());
            // Qt derives a tooltip from the action's text when none was set, so one Chinese menu
            // entry can be reported twice. That does no harm, as the tests only ask whether the
            // list is empty.
            add(name + QStringLiteral(" (tooltip)"), action->toolTip());
            add(name + QStringLiteral(" (status tip)"), action->statusTip());
            if (QMenu* menu = action->menu()) {
                // A menu filled as it opens.
                emit menu->aboutToShow();
                // The entries are read only after aboutToShow, since its slots may add or replace
                // them.
                addActions(name, menu->actions());
            }
        }
    }

    // Reads a view's texts from its model, so cells scrolled out of sight are covered too. Only
    // top-level rows are visited; children of a tree node are not.
    void addModel(const QString& where, const QAbstractItemModel* model) {
        if (!model)
            return;
        for (int column = 0; column < model->columnCount(); ++column)
            add(where + QStringLiteral(" header"),
                model->headerData(column, Qt::Horizontal).toString());
        // At most 50 rows are read, which bounds the time spent on a long table; the four runs
        // stored by SetUp fit well within that.
        for (int row = 0; row < std::min(model->rowCount(), 50); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                // Data that has no string form converts to an empty string, which add drops.
                add(where + QStringLiteral(" cell"), index.data().toString());
                add(where + QStringLiteral(" cell tooltip"),
                    index.data(Qt::ToolTipRole).toString());
            }
    }

    // Everything `window` and its children show.
    void addWindow(QWidget* window) {
        const QString where = window->metaObject()->className() + QStringLiteral(" \"") +
                              window->windowTitle() + QLatin1Char('"');
        add(where + QStringLiteral(" title"), window->windowTitle());
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // findChildren returns descendants only, so the window is put in front to have its own
        // tooltip and actions read as well.
        widgets.prepend(window);
        for (QWidget* widget : widgets) {
            // isVisibleTo asks whether the widget would show if the window did, so explicitly
            // hidden children are skipped even when the window itself is not on screen. The window
            // is exempt from the check.
            if (widget != window && !widget->isVisibleTo(window))
                continue;
            const QString at = where + QStringLiteral(" / ") + widget->metaObject()->className() +
                               QLatin1Char(' ') + widget->objectName();
            add(at + QStringLiteral(" tooltip"), widget->toolTip());
            add(at + QStringLiteral(" title"), widget->windowTitle());
            if (auto* label = qobject_cast<QLabel*>(widget))
                add(at, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                add(at, button->text());
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                add(at, group->title());
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                add(at, edit->text());
                add(at + QStringLiteral(" placeholder"), edit->placeholderText());
            }
            // All items are read, not only the current one, because the operator sees the rest on
            // opening the list.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                for (int i = 0; i < combo->count(); ++i)
                    add(at + QStringLiteral(" item"), combo->itemText(i));
            if (auto* tabs = qobject_cast<QTabBar*>(widget))
                for (int i = 0; i < tabs->count(); ++i)
                    add(at + QStringLiteral(" tab"), tabs->tabText(i));
            if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
                add(at, text->toPlainText());
            // QTextEdit and QPlainTextEdit are unrelated classes in Qt, so each needs its own
            // cast.
            if (auto* text = qobject_cast<QTextEdit*>(widget))
                add(at, text->toPlainText());
            // A table's visible header is an item view on the same model, so its texts can turn up
            // a second time under the header's name.
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                addModel(at, view->model());
            if (auto* bar = qobject_cast<QMenuBar*>(widget))
                addActions(at, bar->actions());
            addActions(at + QStringLiteral(" (context)"), widget->actions());
        }
    }

    const QStringList& chinese() const { return m_chinese; }

private:
    QStringList m_chinese;
};

// A run as the store keeps it, in ASCII, with a failed check.
RunRecord asciiRun(int n) {
    RunRecord r;
    r.runId = QStringLiteral("run-%1").arg(n);
    // The day is 1 + n, so runs 1 to 4 fall on days 2 to 5 and have distinct times; n must stay at
    // 30 or below for the date to be valid.
    r.recordedAt = QDateTime(QDate(2026, 12, 1 + n), QTime(9, 0), QTimeZone::utc())
                       .toString(Qt::ISODateWithMs);
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    r.unit = n;
    // Runs 1, 2, 3 and 4 get methods 2, 3, 4 and 1, so the four stored runs cover four methods.
    r.method = n % 4 + 1;
    r.mode = n == 3 ? QStringLiteral("blank") : QStringLiteral("sample");
    r.tube = QStringLiteral("007");
    r.sample = QStringLiteral("S-%1").arg(n);
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    r.times = {137.5f, 138.0f};
    // The mean of 137.5 and 138.0 is 137.75, kept here to one decimal; divided by the blank time
    // of 95 it gives the 1.45 below.
    r.average = 137.8f;
    r.relativeViscosity = 1.45f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    r.operatorName = QStringLiteral("operator");
    // The flag is false for run 2 only, so the stored set holds both outcomes of the check.
    r.checks = {{QStringLiteral("repeatability"), n != 2, 0.25, QStringLiteral("0.2")}};
    return r;
}

// SetUp fills a results store before any window exists, and the tests then gather texts into the
// shared `walk`. Nothing fails while walking; each test checks the collected list once at its end.
class EnglishTexts : public StationFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StationFixture::SetUp());
        // The language comes from the environment, so under another locale the test stops here
        // instead of reporting every text as a finding.
        ASSERT_EQ(installedLanguage(), Language::English) << "run under LANG=en_US.UTF-8";
        // The store the station opens by default, beside the reports.
        m_storeUrl = dir.filePath(QStringLiteral("zelv-results.sqlite"));
        // Local to SetUp, so this store object is gone before a test opens the same file through
        // the station or a dialog.
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_storeUrl, &error), &error))
            << error.toStdString();
        for (int n = 1; n <= 4; ++n) {
            RunRecord r = asciiRun(n);
            ASSERT_EQ(store.append(r, &error), ResultsStore::Append::Added) << error.toStdString();
        }
    }

    // Walks every visible top-level window and every modal dialog that
    // opens while `open` runs; closes what opened.
    void walkWhile(const std::function<void()>& open) {
        // Windows known before the call are neither walked nor closed afterwards, which keeps the
        // main window open from one command to the next.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QTimer answer;
        // A modal dialog run with exec() holds up `open` until it closes, so only a timer firing
        // in the dialog's own loop can read and dismiss it. The timer repeats, so a second dialog
        // following the first is handled too.
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            walk.addWindow(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        answer.start(20);
        open();
        // Lets windows and dialogs requested through the event queue appear while the timer is
        // still running.
        QCoreApplication::processEvents();
        answer.stop();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (before.contains(window) || !window->isVisible())
                continue;
            walk.addWindow(window);
            window->close();
        }
    }

    QString m_storeUrl;
    TextWalk walk;
};

} // namespace

TEST_F(EnglishTexts, EveryWindowAndDialogOfTheStationIsEnglish) {
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    // A unit under way, so that its window shows a run's texts and log.
    ASSERT_TRUE(
        startByHand(unitView(1), QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("100")));
    deliver(QByteArray::fromHex("FFFE0105"));
    walk.addWindow(frame.get());
    // The test parameters of an idle unit.
    walkWhile([&] { QTest::mouseClick(unitView(2)->startButton(), Qt::LeftButton); });

    // Every command of every menu, but leaving, and the language itself.
    QList<QAction*> commands;
    // A std::function rather than a plain lambda, because the body calls itself for submenus.
    const std::function<void(const QList<QAction*>&)> collect =
        [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (QMenu* menu = action->menu()) {
                    emit menu->aboutToShow();
                    collect(menu->actions());
                } else if (!action->isSeparator() && action->isEnabled() &&
                           action != frame->commandAction(MainWindow::ID_APP_EXIT) &&
                           !action->text().contains(QStringLiteral("English")) &&
                           !kLanguageNames.contains(action->text())) {
                    // Exit would close the main window that the remaining commands need, and a
                    // language entry could change the texts in the middle of the walk. Disabled
                    // commands are left out.
                    commands << action;
                }
            }
        };
    collect(frame->menuBar()->actions());
    // Guards against a pass with nothing tested, should the menus come up empty.
    ASSERT_GT(commands.size(), 10);
    // The pointers gathered above are used until the last trigger, so no command may delete an
    // action collected earlier.
    for (QAction* action : commands)
        walkWhile([action] { action->trigger(); });

    // The results window's own dialogs: charts.
    useChartModuleFolder(QStringLiteral(ZELV_CHART_MODULE_DIR));
    walkWhile([&] {
        ResultsWindow* results = frame->onResults();
        ASSERT_TRUE(results);
        // The rows may arrive after the window opens; walking at once could miss the cell texts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return results->model().rowCount() > 0; }, 3000));
        walk.addWindow(results);
        if (auto* charts = results->findChild<QPushButton*>(QStringLiteral("chartButton")))
            QTest::mouseClick(charts, Qt::LeftButton);
        // Finds charts dialogs that opened without blocking; a modal one has already been read and
        // rejected by walkWhile's timer during the click.
        for (auto* dialog : results->findChildren<ChartsDialog*>())
            walk.addWindow(dialog);
    });

    // The fixture records message boxes through its hook instead of showing them, so walkWhile
    // cannot meet them and their texts are added here.
    for (const RecordedBox& box : boxes) {
        walk.add(QStringLiteral("message box title"), box.caption);
        walk.add(QStringLiteral("message box"), box.text);
    }
    // On failure the message lists every finding on its own line, with the place it was found.
    EXPECT_TRUE(walk.chinese().isEmpty()) << walk.chinese().join(QLatin1Char('\n')).toStdString();
}

// Needs no running station: the windows are built directly on the store from SetUp. They are
// opened with show(), which returns at once, so each can be walked without a timer.
TEST_F(EnglishTexts, SignInSigningAndTheAuditTrailAreEnglish) {
    SignInChecker checker(m_storeUrl, SignInPolicy{});
    for (const auto mode :
         {SignInDialog::Mode::StartUp, SignInDialog::Mode::Switch, SignInDialog::Mode::Locked}) {
        SignInDialog dialog(checker, mode);
        dialog.setUserName(QStringLiteral("operator"));
        dialog.show();
        walk.addWindow(&dialog);
    }
    for (const Meaning meaning : {Meaning::Reviewed, Meaning::Approved, Meaning::Rejected}) {
        // Names two of the runs that SetUp stored.
        SignDialog dialog(checker, QStringLiteral("reviewer"), meaning,
                          {QStringLiteral("run-1"), QStringLiteral("run-2")});
        dialog.show();
        walk.addWindow(&dialog);
    }
    AuditWindow audit(m_storeUrl, *app);
    audit.show();
    // Waits for loading to end so that the walk sees the filled table. A timeout is recorded as a
    // failure, but the window is still walked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !audit.isLoading(); }, 5000));
    walk.addWindow(&audit);
    EXPECT_TRUE(walk.chinese().isEmpty()) << walk.chinese().join(QLatin1Char('\n')).toStdString();
}
