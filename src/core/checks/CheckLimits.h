// Validity checks on a run that ended with a result. They judge a run; they
// never change its figures or a byte of its report.
//
//   repeatability       every timed flow time within ±limit of their mean
//                       (ASTM D4603 asks for ±0.2 s); limit per method
//   relative_viscosity  min ≤ ηr < max, where single-point equations hold
//                       (ISO 1628-1: 1.2 ≤ ηr < 2.0); sample runs, per method,
//                       none by default for PVC
//   blank_age           the tube's blank time was measured on this station
//                       within the last N hours; sample runs
//   control             a control sample's result lies within its certified
//                       value ± tolerance; sample runs whose sample number is
//                       one of the lab's control samples
//
// The limits live in the profile's "Checks" group.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

class QSettings;

struct RunCheck {
    QString name;
    bool ok = true;
    std::optional<double> value; // what was measured (s, ηr, hours, the result)
    QString limit;               // the limit it was held against, as text

    bool operator==(const RunCheck&) const = default;
};

struct ControlSample {
    QString sample; // the sample number as the report prints it ("00001234")
    double certified = 0;
    double tolerance = 0;

    bool operator==(const ControlSample&) const = default;
};

struct MethodLimits {
    double repeatability = 0.2;        // s
    std::optional<double> minRelative; // ηr ≥ this
    std::optional<double> maxRelative; // ηr < this

    bool operator==(const MethodLimits&) const = default;
};

struct CheckLimits {
    std::array<MethodLimits, 5> methods; // by measuring method 1..4; [0] for any other
    double blankAgeHours = 24;
    std::vector<ControlSample> controls;

    CheckLimits();
    const MethodLimits& forMethod(int method) const;
    MethodLimits& forMethod(int method);

    void load(QSettings& profile);
    void save(QSettings& profile) const;

    bool operator==(const CheckLimits&) const = default;
};

// The operator's short line for a failed check ("重复超差 ±0.34s").
QString checkFailureLine(const RunCheck& check);

// The checks as a JSON array ([{"name":…,"ok":…,"value":…,"limit":…}]) and back.
QString checksToJson(const std::vector<RunCheck>& checks);
std::vector<RunCheck> checksFromJson(const QString& json);
