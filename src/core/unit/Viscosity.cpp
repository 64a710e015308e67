#include "core/unit/Viscosity.h"

#include <cmath>

namespace {
// The one place where a double becomes a stored single-precision value.
float single(double value) {
    return static_cast<float>(value);
}

// Intrinsic viscosity through the square-root form shared by methods 1 and 3:
// ((ηr − 1)·a + 1)^½ − 1, divided by w·b.
float rootForm(float eta, float weight, double a, double b) {
    const double root = std::sqrt((static_cast<double>(eta) - 1.0) * a + 1.0);
    return single((root - 1.0) / (static_cast<double>(weight) * b));
}

void computePvc(UnitRecord& unit, float eta) {
    const double r = eta;
    const double w = unit.m_sampleWeight;

    // Viscosity number in mL/g.
    unit.m_result = single((r - 1.0) / w * 100.0);

    // K value from the Fikentscher equation log10 ηr / w = 75k² / (1 + 1.5kw) + k,
    // solved for k, K = 1000k.
    const double l = single(std::log10(r));
    const double f = single(1000.0 / (3.0 * w + 150.0));
    const double inner = ((300.0 / w + 3.0) + 2.25 * l) * l + 1.0;
    unit.m_kValue = single(f * (std::sqrt(inner) + (1.5 * l - 1.0)));

    // Mean degree of polymerisation. The factor is the rounded constant as the
    // instrument has always used it, and it goes through exp(), not a power of
    // ten: both change the last bits of the figure.
    const double x = single(2.7543 * std::log10(static_cast<double>(unit.m_kValue)) - 2.0);
    unit.m_polyDegree = single(std::exp(2.3025851 * x));
}
} // namespace

float relativeViscosity(const UnitRecord& unit) {
    return single(static_cast<double>(unit.m_avgTime) / static_cast<double>(unit.m_blankTime));
}

void computeFigures(UnitRecord& unit, int measureMethod) {
    unit.m_result = 0.0f;
    if (unit.m_mode == 0)
        return;

    const float eta = relativeViscosity(unit);
    const float w = unit.m_sampleWeight;
    switch (measureMethod) {
    case kMethodGb11:
        // The single-precision weight against the double constant: a typed 0.1
        // is stored as 0.100000001 and still computes.
        if (static_cast<double>(w) > 0.1)
            unit.m_result = rootForm(eta, w, 1.4, 2.8);
        break;
    case kMethodPet23: {
        const double r = eta;
        const double a = (r - 1.0) * 0.25;
        unit.m_result = single((std::log(r) * 0.75 + a) / (static_cast<double>(w) * 4.0));
        break;
    }
    case kMethodODcb:
        unit.m_result = rootForm(eta, w, 1.32, 1.65);
        break;
    case kMethodPvc:
        computePvc(unit, eta);
        break;
    default:
        break;
    }
}

void takeResult(UnitRecord& unit, const float* times, int count, std::int64_t resultTime) {
    constexpr int kMaxTimes = sizeof(unit.m_time) / sizeof(unit.m_time[0]);
    if (count < 0 || count > 5)
        return;

    unit.m_resultTime = resultTime;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        unit.m_time[i] = times[i];
        sum = sum + times[i];
    }
    for (int i = count; i < kMaxTimes; ++i)
        unit.m_time[i] = 0.0f;
    unit.m_timeCount = count;
    unit.m_avgTime = sum / static_cast<float>(count);
}
