#include "reports/ChartTimeTicker.h"

#include <cmath>

namespace {
constexpr double kDay = 86400;

// Whether `step` seconds is a whole number of `unit` seconds.
bool whole(double step, double unit) {
    const double n = step / unit;
    return std::abs(n - std::round(n)) < 1e-6;
}
} // namespace

ChartTimeTicker::ChartTimeTicker() {
    setDateTimeSpec(Qt::LocalTime);
}

double ChartTimeTicker::getTickStep(const QCPRange& range) {
    m_step = QCPAxisTickerDateTime::getTickStep(range);
    return m_step;
}

QVector<QString> ChartTimeTicker::createLabelVector(const QVector<double>& ticks, const QLocale&,
                                                    QChar, int) {
    QVector<QString> labels;
    labels.reserve(ticks.size());
    // A day's step or more (the base ticker's steps there are days, weeks,
    // months and years): the date tells every tick apart.
    const bool days = m_step >= kDay - 1;
    const QString time = !whole(m_step, 1)    ? QStringLiteral("HH:mm:ss.zzz")
                         : !whole(m_step, 60) ? QStringLiteral("HH:mm:ss")
                                              : QStringLiteral("HH:mm");
    QDate previous;
    for (double tick : ticks) {
        const QDateTime at =
            QDateTime::fromMSecsSinceEpoch(qint64(std::llround(tick * 1000.0))).toLocalTime();
        const QString date = at.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (days)
            labels << date;
        else if (at.date() != previous)
            labels << at.toString(time) + QLatin1Char('\n') + date;
        else
            labels << at.toString(time);
        previous = at.date();
    }
    return labels;
}
