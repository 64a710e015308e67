// The time axis of the charts: local time, labelled so that no two ticks
// read the same and no label says more than the step between them tells.
// The time comes first, to the second or millisecond when the step needs
// it; the date stands under the first tick and wherever the day changes.
// From a step of a day on, each tick shows its date alone.
#pragma once

#include <qcustomplot.h>

class ChartTimeTicker : public QCPAxisTickerDateTime {
public:
    ChartTimeTicker();

protected:
    double getTickStep(const QCPRange& range) override;
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar formatChar, int precision) override;

private:
    // The step of the ticks being labelled, as getTickStep chose it.
    double m_step = 0;
};
