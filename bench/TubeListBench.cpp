// How the tube list and its two dialogs hold up with long lists: opening the
// parameter dialog (the tube box filled, sorted, the unit's tube selected and
// looked up, the window shown) and dropping down its tube list; opening the
// deletion dialog, striking entries out and confirming it; and the list
// operations underneath (file load and save, lookups, stores, the sorted
// texts, keeping the shown entries). The goal: with 10^5 tubes the parameter
// dialog opens, and the deletion dialog's 确定 completes, well within 200 ms.
//
// The tubes are distinct texts of up to three bytes (letters and digits, one
// in ten with a Chinese character) in a shuffled order, as an operator enters
// them over the years; the million-record case repeats texts, as only a file
// written elsewhere can. Runs offscreen.
#include "ui/TubeDeletionDialog.h"
#include "ui/MessageBox.h"
#include "core/settings/TubeList.h"
#include "ui/TestParametersDialog.h"
#include "core/unit/UnitRecord.h"

#include "core/text/Gbk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QItemSelection>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kDistinct = 62 * 62 * 62;

QString tubeText(int i) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    i %= kDistinct;
    if (i % 10 == 9) // a Chinese character and one more byte
        return QChar(char16_t(0x4E00 + i / 10 % 20000)) + QLatin1Char(digits[i % 62]);
    QString text;
    do {
        text.prepend(QLatin1Char(digits[i % 62]));
        i /= 62;
    } while (i > 0);
    return text;
}

// The file's bytes for `count` records in a fixed shuffled order.
QByteArray tubeFile(int count) {
    std::vector<int> order(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        order[std::size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(20240611));
    QByteArray bytes(qsizetype(count) * 8, '\0');
    char* out = bytes.data();
    for (int i : order) {
        const QByteArray text = toGbk(tubeText(i));
        std::memcpy(out, text.constData(), std::size_t(std::min<qsizetype>(text.size(), 3)));
        qToLittleEndian(std::bit_cast<quint32>(60.0f + float(i % 1000) / 8), out + 4);
        out += 8;
    }
    return bytes;
}

const TubeList& makeTubes(int count) {
    static std::map<int, TubeList> lists;
    auto it = lists.find(count);
    if (it == lists.end())
        it = lists.emplace(count, TubeList::fromBytes(tubeFile(count))).first;
    return it->second;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// From the unit's Start button to the dialog on the screen. Closing it is
// not timed.
void openParameterDialog(benchmark::State& state) {
    TubeList tubes = makeTubes(int(state.range(0)));
    UnitRecord unit;
    unit.m_tubeNo = 7; // an entry begins with "7": it is selected and looked up
    unit.m_mode = 1;
    for (auto _ : state) {
        auto dialog = std::make_unique<TestParametersDialog>(unit, tubes);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            state.SkipWithError("dialog not shown");
        state.PauseTiming();
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(openParameterDialog)->Apply(sizes)->Arg(1000000);

// F4 in the tube box: the list of every tube drops down.
void dropDownTubeList(benchmark::State& state) {
    TubeList tubes = makeTubes(int(state.range(0)));
    UnitRecord unit;
    TestParametersDialog dialog(unit, tubes);
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog))
        state.SkipWithError("dialog not shown");
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("tubeBox"));
    for (auto _ : state) {
        QTest::keyClick(box, Qt::Key_F4);
        if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
            state.SkipWithError("list not shown");
        state.PauseTiming();
        box->hidePopup();
        if (!QTest::qWaitFor([box] { return !box->view()->isVisible(); }))
            state.SkipWithError("list not closed");
        state.ResumeTiming();
    }
}
BENCHMARK(dropDownTubeList)->Apply(sizes);

void openDeletionDialog(benchmark::State& state) {
    TubeList tubes = makeTubes(int(state.range(0)));
    for (auto _ : state) {
        auto dialog = std::make_unique<TubeDeletionDialog>(tubes);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            state.SkipWithError("dialog not shown");
        state.PauseTiming();
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(openDeletionDialog)->Apply(sizes);

struct Rows {
    int first, last, step;
    int count() const { return (last - first) / step + 1; }
};

// The deletion dialog on the screen with the given rows selected.
std::unique_ptr<TubeDeletionDialog> deletionDialog(TubeList& tubes, Rows rows, benchmark::State& state) {
    auto dialog = std::make_unique<TubeDeletionDialog>(tubes);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        state.SkipWithError("dialog not shown");
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("tubeList"));
    QItemSelection selection;
    for (int row = rows.first; row <= rows.last; row += rows.step) {
        const QModelIndex index = list->model()->index(row, 0);
        selection.select(index, rows.step == 1 ? list->model()->index(rows.last, 0) : index);
        if (rows.step == 1)
            break;
    }
    list->selectionModel()->select(selection, QItemSelectionModel::Select);
    return dialog;
}

// 删除 pressed with one entry selected, and with every tenth one selected.
void strikeOut(benchmark::State& state) {
    const int count = int(state.range(0));
    const Rows rows = state.range(1) ? Rows{0, count - 1, 10} : Rows{count / 2, count / 2, 1};
    for (auto _ : state) {
        state.PauseTiming();
        TubeList tubes = makeTubes(count);
        auto dialog = deletionDialog(tubes, rows, state);
        auto* strike = dialog->findChild<QPushButton*>(QStringLiteral("strikeButton"));
        state.ResumeTiming();

        QTest::mouseClick(strike, Qt::LeftButton);

        state.PauseTiming();
        if (dialog->entryTexts().size() != count - rows.count())
            state.SkipWithError("the struck entries are not all gone");
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(strikeOut)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"tubes", "every_tenth"})
    ->Unit(benchmark::kMillisecond);

// 确定 clicked after a tenth of the entries were struck out: the list keeps
// the rest. Closing the dialog's window is not timed.
void confirmDeletionDialog(benchmark::State& state) {
    const int count = int(state.range(0));
    const Rows rows{count / 2, count / 2 + count / 10 - 1, 1};
    for (auto _ : state) {
        state.PauseTiming();
        TubeList tubes = makeTubes(count);
        auto dialog = deletionDialog(tubes, rows, state);
        dialog->onDelete();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
        state.ResumeTiming();

        QTest::mouseClick(ok, Qt::LeftButton);

        state.PauseTiming();
        if (dialog->isVisible() || tubes.size() != count - count / 10)
            state.SkipWithError("the dialog did not keep the shown entries");
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(confirmDeletionDialog)->Apply(sizes);

void loadTubeFile(benchmark::State& state) {
    const QByteArray bytes = tubeFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TubeList::fromBytes(bytes));
}
BENCHMARK(loadTubeFile)->Apply(sizes)->Arg(1000000);

void saveTubeFile(benchmark::State& state) {
    const TubeList& tubes = makeTubes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tubes.toBytes());
}
BENCHMARK(saveTubeFile)->Apply(sizes)->Arg(1000000);

void sortedTexts(benchmark::State& state) {
    const TubeList& tubes = makeTubes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tubes.sortedTexts());
}
BENCHMARK(sortedTexts)->Apply(sizes)->Arg(1000000);

// One OK of the parameter dialog: a lookup, then the store of the blank time.
void findAndStore(benchmark::State& state) {
    const int count = int(state.range(0));
    TubeList tubes = makeTubes(count);
    int i = 0;
    for (auto _ : state) {
        const QString text = tubeText(i++ % count);
        benchmark::DoNotOptimize(tubes.find(text));
        tubes.storeBlankTime(text, 95.0f);
    }
}
BENCHMARK(findAndStore)->Apply(sizes)->Unit(benchmark::kMicrosecond);

// The deletion dialog's texts handed back with every tenth one missing.
void retainOnly(benchmark::State& state) {
    const int count = int(state.range(0));
    QStringList texts = makeTubes(count).texts();
    for (qsizetype i = texts.size() - 1; i >= 0; i -= 10)
        texts.removeAt(i);
    for (auto _ : state) {
        state.PauseTiming();
        TubeList tubes = makeTubes(count);
        state.ResumeTiming();
        tubes.retainOnly(texts);
    }
}
BENCHMARK(retainOnly)->Apply(sizes);
// The offscreen platform cannot raise the dropped-down list or give it the
// keyboard, and says so each time; that says nothing about the tube list.
QtMessageHandler g_standardHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String("This plugin does not support")))
        g_standardHandler(type, context, text);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_standardHandler = qInstallMessageHandler(quietPlatform);
    // A message would wait for a click that never comes.
    setMessageBoxHook([](const QString&, const QString& text, QMessageBox::Icon) {
        qFatal("unexpected message: %s", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
