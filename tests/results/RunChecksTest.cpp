// The validity checks: each check's verdict at and around its limits, which
// runs each applies to, and the limits' round trip through the profile.
#include "core/checks/CheckLimits.h"
#include "core/results/RunChecks.h"
#include "core/results/RunRecord.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Makes a run that passes the control check unless a test changes it: sample 00001234 with a
// result of 0.652, inside 0.65 ± 0.01. Any mode but "sample" leaves the sample number empty.
RunRecord run(std::vector<float> times, float eta, int method = 1, const char* mode = "sample") {
    RunRecord r;
    r.method = method;
    r.mode = QString::fromLatin1(mode);
    r.sample = r.mode == QLatin1String("sample") ? QStringLiteral("00001234") : QString();
    r.times = std::move(times);
    r.relativeViscosity = eta;
    r.result = 0.652f;
    return r;
}

// Turns the checks into a map by name, so comparing whole maps shows both a wrong verdict and a
// check that is missing or should not have applied.
std::map<QString, bool> verdicts(const std::vector<RunCheck>& checks) {
    std::map<QString, bool> v;
    for (const RunCheck& c : checks)
        v[c.name] = c.ok;
    return v;
}

// A fixed time in UTC passed to checkRun, so the blank's age does not depend on when or where the
// tests run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

TEST(RunChecks, EachCheckAtAndAroundItsLimit) {
    CheckLimits limits;
    // The control is listed without the zeros of the run's 00001234 and must still be matched to
    // it.
    limits.controls = {{QStringLiteral("1234"), 0.65, 0.01}};
    const std::optional<QDateTime> fresh = kNow.addSecs(-3 * 3600);
    struct Case {
        const char* name;
        RunRecord run;
        // When the blank was measured; empty when no such time is known.
        std::optional<QDateTime> blank;
        std::map<QString, bool> expected;
    } cases[] = {
        {"all pass", run({137.9f, 138.0f, 138.1f}, 1.38f), fresh,
         {{"repeatability", true}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        // ±0.20 s as printed passes; ±0.25 s fails.
        {"repeatability at the limit", run({137.8f, 138.2f}, 1.38f), fresh,
         {{"repeatability", true}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        {"repeatability beyond", run({137.75f, 138.25f}, 1.38f), fresh,
         {{"repeatability", false}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        // 1.2 ≤ ηr < 2.0
        {"ηr at the lower limit", run({138.0f}, 1.2f), fresh,
         {{"repeatability", true}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        {"ηr at the upper limit", run({138.0f}, 2.0f), fresh,
         {{"repeatability", true}, {"relative_viscosity", false}, {"blank_age", true}, {"control", true}}},
        {"blank too old, never measured", run({138.0f}, 1.5f), kNow.addSecs(-25 * 3600),
         {{"repeatability", true}, {"relative_viscosity", true}, {"blank_age", false}, {"control", true}}},
        {"no range for PVC", run({138.0f}, 3.0f, 4), fresh,
         {{"repeatability", true}, {"blank_age", true}, {"control", true}}},
        // A flow time that is not a number (a damaged frame's) repeats nothing.
        {"a flow time not a number", run({138.0f, std::numeric_limits<float>::quiet_NaN()}, 1.38f), fresh,
         {{"repeatability", false}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        {"an infinite flow time", run({138.0f, std::numeric_limits<float>::infinity()}, 1.38f), fresh,
         {{"repeatability", false}, {"relative_viscosity", true}, {"blank_age", true}, {"control", true}}},
        // A blank run is judged on its flow times only.
        {"blank run", run({95.0f, 95.6f}, 0, 1, "blank"), std::nullopt, {{"repeatability", false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdicts(checkRun(c.run, limits, c.blank, kNow)), c.expected) << c.name;

    // 0.6701 lies above the control's upper end of 0.66. With no blank time, a sample run fails
    // the age check, whereas the blank run above has no such check at all.
    RunRecord outside = run({138.0f}, 1.38f);
    outside.result = 0.6701f;
    const std::vector<RunCheck> checks = checkRun(outside, limits, std::nullopt, kNow);
    EXPECT_FALSE(verdicts(checks).at("control"));
    EXPECT_FALSE(verdicts(checks).at("blank_age"));
    // Looks the checks up by name, so the test does not depend on their order. A blank with no
    // known time gets its own wording, not an age.
    for (const RunCheck& check : checks) {
        if (check.name == QLatin1String("control")) {
            EXPECT_EQ(checkFailureLine(check), QStringLiteral("质控超差 0.6701"));
        } else if (check.name == QLatin1String("blank_age")) {
            EXPECT_EQ(checkFailureLine(check), QStringLiteral("空白未在本机测"));
        }
    }
    // A sample number that is not on the list has no control check.
    outside.sample = QStringLiteral("00001235");
    // Uses count because the check must be absent, not merely passed.
    EXPECT_EQ(verdicts(checkRun(outside, limits, std::nullopt, kNow)).count("control"), 0u);
}

TEST(RunChecks, LimitsRoundTripThroughTheProfileGroup) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profile.ini"));
    CheckLimits limits;
    limits.forMethod(2).repeatability = 0.3;
    // The default for method 1 has an upper limit, so the removal itself must be saved: if load
    // took a missing entry for the default, 2.0 would come back.
    limits.forMethod(1).maxRelative.reset(); // no upper limit
    limits.forMethod(4).minRelative = 1.1;
    limits.blankAgeHours = 8;
    // Sample numbers are text: the leading zeros must survive, and PVC-7 is no number at all.
    limits.controls = {{QStringLiteral("00001234"), 0.65, 0.01}, {QStringLiteral("PVC-7"), 120, 2.5}};
    {
        // Leaving the block destroys this QSettings, which writes its changes to the file before
        // the second one opens it.
        QSettings profile(path, QSettings::IniFormat);
        profile.setValue(QStringLiteral("Settings/CheckMode"), 2);
        limits.save(profile);
    }
    QSettings profile(path, QSettings::IniFormat);
    CheckLimits back;
    back.load(profile);
    EXPECT_EQ(back, limits);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 2); // other groups untouched
    // Checks the key itself, which the round trip alone would not: save and load could change it
    // together and still agree.
    EXPECT_EQ(profile.value(QStringLiteral("Checks/BlankAgeHours")).toDouble(), 8.0);

    // Nothing saved: the defaults, 1.2 ≤ ηr < 2.0 for methods 1..3 only.
    QSettings empty(dir.filePath(QStringLiteral("none.ini")), QSettings::IniFormat);
    // The file does not exist, so load finds no keys and must leave the limits equal to freshly
    // made ones.
    CheckLimits defaults;
    defaults.load(empty);
    EXPECT_EQ(defaults, CheckLimits());
    EXPECT_EQ(defaults.forMethod(3).minRelative, 1.2);
    // Method 4 has no upper limit by default, in line with the PVC case above, where a viscosity
    // of 3.0 brings no range check.
    EXPECT_FALSE(defaults.forMethod(4).maxRelative);
}

} // namespace
