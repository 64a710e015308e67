/*
 * Turns the differences between two states of the settings into chain events, which are returned
 * to the caller and not stored here. Limits are compared as the texts an event would carry, not as
 * numbers, so each event shows two different values.
 */
#include "core/settings/SettingChanges.h"

#include "core/results/RunRecord.h"

namespace {
// Ten significant digits: values that differ only beyond the tenth read the same and give no event
// in limitChanges().
QString numberText(double value) {
    return QString::number(value, 'g', 10);
}

// An unset limit gives an empty text, so a change from unset to 0 still shows, as "" to "0".
QString optionalText(const std::optional<double>& value) {
    return value ? numberText(*value) : QString();
}

// The order counts: the same samples listed in another order give another text, and so an event.
QString controlsText(const std::vector<ControlSample>& controls) {
    QStringList parts;
    for (const ControlSample& c : controls)
        parts << QStringLiteral("%1: %2 ± %3")
                     .arg(c.sample, numberText(c.certified), numberText(c.tolerance));
    return parts.join(QStringLiteral("; "));
}
} // namespace

ChainEvent settingChange(const QString& key, const QString& oldValue, const QString& newValue,
                         const QString& userName, const QString& fullName) {
    ChainEvent event = newChainEvent(ChainEvent::kSetting, userName, fullName);
    event.subject = key;
    event.oldValue = oldValue;
    event.newValue = newValue;
    return event;
}

std::vector<ChainEvent> limitChanges(const CheckLimits& before, const CheckLimits& after,
                                     const QString& userName, const QString& fullName) {
    std::vector<ChainEvent> events;
    const auto compare = [&](const QString& key, const QString& was, const QString& is) {
        if (was != is)
            events.push_back(
                settingChange(QStringLiteral("Checks/") + key, was, is, userName, fullName));
    };
    // The method number ends the key: for method 2 the lower limit is
    // "Checks/RelativeViscosityMin2".
    for (int method = 1; method <= 4; ++method) {
        const MethodLimits& was = before.forMethod(method);
        const MethodLimits& is = after.forMethod(method);
        compare(QStringLiteral("Repeatability%1").arg(method), numberText(was.repeatability),
                numberText(is.repeatability));
        compare(QStringLiteral("RelativeViscosityMin%1").arg(method), optionalText(was.minRelative),
                optionalText(is.minRelative));
        compare(QStringLiteral("RelativeViscosityMax%1").arg(method), optionalText(was.maxRelative),
                optionalText(is.maxRelative));
    }
    compare(QStringLiteral("BlankAgeHours"), numberText(before.blankAgeHours),
            numberText(after.blankAgeHours));
    compare(QStringLiteral("ControlSamples"), controlsText(before.controls),
            controlsText(after.controls));
    return events;
}

std::vector<ChainEvent> tubeDeletions(const TubeList& before, const TubeList& after,
                                      const QString& userName, const QString& fullName) {
    std::vector<ChainEvent> events;
    // Tubes are matched by their shown text alone, so a changed blank time is no deletion. If two
    // records share a text that is gone from `after`, each gives its own event.
    const QStringList kept = after.texts();
    for (const TubeRecord& record : before.records()) {
        const QString tube = TubeList::textOf(record);
        if (kept.contains(tube))
            continue;
        ChainEvent event = newChainEvent(ChainEvent::kTubeDeleted, userName, fullName);
        event.subject = tube;
        event.oldValue = floatText(record.fBlankTime);
        events.push_back(event);
    }
    return events;
}
