#include "core/unit/Viscosity.h"

#include <cmath>

namespace {
// The one place where a double becomes a stored single-precision value.
float Single(double value) {
    return static_cast<float>(value);
}

// Intrinsic viscosity through the square-root form shared by methods 1 and 3:
// ((ηr − 1)·a + 1)^½ − 1, divided by w·b.
float RootForm(float eta, float weight, double a, double b) {
    const double root = std::sqrt((static_cast<double>(eta) - 1.0) * a + 1.0);
    return Single((root - 1.0) / (static_cast<double>(weight) * b));
}

void ComputePvc(UnitRecord& unit, float eta) {
    const double r = eta;
    const double w = unit.m_fSampleWeight;

    // Viscosity number in mL/g.
    unit.m_fResult = Single((r - 1.0) / w * 100.0);

    // K value from the Fikentscher equation log10 ηr / w = 75k² / (1 + 1.5kw) + k,
    // solved for k, K = 1000k.
    const double l = Single(std::log10(r));
    const double f = Single(1000.0 / (3.0 * w + 150.0));
    const double inner = ((300.0 / w + 3.0) + 2.25 * l) * l + 1.0;
    unit.m_fKValue = Single(f * (std::sqrt(inner) + (1.5 * l - 1.0)));

    // Mean degree of polymerisation. The factor is the rounded constant as the
    // instrument has always used it, and it goes through exp(), not a power of
    // ten: both change the last bits of the figure.
    const double x = Single(2.7543 * std::log10(static_cast<double>(unit.m_fKValue)) - 2.0);
    unit.m_fPolyDegree = Single(std::exp(2.3025851 * x));
}
} // namespace

float RelativeViscosity(const UnitRecord& unit) {
    return Single(static_cast<double>(unit.m_fAvgTime) / static_cast<double>(unit.m_fBlankTime));
}

void ComputeFigures(UnitRecord& unit, int measureMethod) {
    unit.m_fResult = 0.0f;
    if (unit.m_nMode == 0)
        return;

    const float eta = RelativeViscosity(unit);
    const float w = unit.m_fSampleWeight;
    switch (measureMethod) {
    case kMethodGb11:
        // The single-precision weight against the double constant: a typed 0.1
        // is stored as 0.100000001 and still computes.
        if (static_cast<double>(w) > 0.1)
            unit.m_fResult = RootForm(eta, w, 1.4, 2.8);
        break;
    case kMethodPet23: {
        const double r = eta;
        const double a = (r - 1.0) * 0.25;
        unit.m_fResult = Single((std::log(r) * 0.75 + a) / (static_cast<double>(w) * 4.0));
        break;
    }
    case kMethodODcb:
        unit.m_fResult = RootForm(eta, w, 1.32, 1.65);
        break;
    case kMethodPvc:
        ComputePvc(unit, eta);
        break;
    default:
        break;
    }
}

void TakeResult(UnitRecord& unit, const float* times, int count, std::int64_t resultTime) {
    constexpr int kMaxTimes = sizeof(unit.m_fTime) / sizeof(unit.m_fTime[0]);
    if (count < 0 || count > 5)
        return;

    unit.m_tResultTime = resultTime;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        unit.m_fTime[i] = times[i];
        sum = sum + times[i];
    }
    for (int i = count; i < kMaxTimes; ++i)
        unit.m_fTime[i] = 0.0f;
    unit.m_nTimeCount = count;
    unit.m_fAvgTime = sum / static_cast<float>(count);
}
