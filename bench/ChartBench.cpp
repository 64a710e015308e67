// How long a chart of 10^5 results takes to appear: building its data from
// the runs, handing it to the chart and drawing it, and drawing alone (a
// pan or a zoom), in a 1200 x 700 widget on the offscreen platform. The goal
// for the draw is 200 ms.
#include "reports/ChartData.h"
#include "reports/ChartView.h"

#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace {

constexpr int kPoints = 100000;

// A product measured every ten minutes with a slow drift and noise, so the
// rules flag a realistic share of the points.
const std::vector<RunRecord>& manyRuns() {
    static const std::vector<RunRecord> runs = [] {
        std::vector<RunRecord> all;
        all.reserve(kPoints);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.004f);
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < kPoints; ++i) {
            RunRecord r;
            r.runId = QString::number(i);
            r.recordedAt = start.addSecs(qint64(i) * 600).toString(Qt::ISODateWithMs);
            r.mode = QStringLiteral("sample");
            r.method = 1;
            r.sample = QStringLiteral("P1-%1").arg(i % 7);
            r.endReason = RunRecord::kEndResult;
            r.times = {137.5f + noise(random), 137.6f + noise(random), 137.55f};
            r.result = 0.64f + 0.01f * std::sin(float(i) / 5000.0f) + noise(random);
            all.push_back(std::move(r));
        }
        return all;
    }();
    return runs;
}

ChartData resultChart() {
    return ChartData::result(manyRuns(), {{}, QStringLiteral("P1-"), {}, {}});
}

void BM_ResultChartData(benchmark::State& state) {
    manyRuns(); // made once, not measured
    for (auto _ : state)
        benchmark::DoNotOptimize(resultChart());
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_ResultChartData)->Unit(benchmark::kMillisecond);

// setChart and the first full draw into a pixmap, as a window or the
// command line does it.
void BM_SetChartAndDraw(benchmark::State& state) {
    const ChartData chart = resultChart();
    ChartView view;
    view.resize(1200, 700);
    for (auto _ : state) {
        view.setChart(chart);
        benchmark::DoNotOptimize(view.toPixmap(1200, 700));
    }
    state.counters["points"] = double(chart.pointCount());
    state.counters["flagged"] = double(chart.flagged.size());
}
BENCHMARK(BM_SetChartAndDraw)->Unit(benchmark::kMillisecond);

// A redraw of the shown chart, after a pan.
void BM_Replot(benchmark::State& state) {
    ChartView view;
    view.resize(1200, 700);
    view.setChart(resultChart());
    view.show();
    for (auto _ : state) {
        view.xAxis->moveRange(600);
        view.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond);

// The spread chart: 10^5 points and a step line of as many.
void BM_SpreadChartDraw(benchmark::State& state) {
    const ChartData chart = ChartData::spread(manyRuns(), CheckLimits());
    ChartView view;
    view.resize(1200, 700);
    for (auto _ : state) {
        view.setChart(chart);
        benchmark::DoNotOptimize(view.toPixmap(1200, 700));
    }
}
BENCHMARK(BM_SpreadChartDraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
