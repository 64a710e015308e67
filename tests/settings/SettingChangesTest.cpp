// What the history records of a change to the limits or the tube list: one
// event per changed limit under its profile key, old and new value as text,
// the control samples as one list, and each deleted tube with its blank time.
#include "core/settings/SettingChanges.h"

#include <gtest/gtest.h>

namespace {

// An event cut down to what differs between the cases, so that whole lists can be compared in one
// go. The defaulted operator compares all three texts, and comparing vectors also fixes the number
// and the order of the events.
struct Change {
    QString key, oldValue, newValue;
    bool operator==(const Change&) const = default;
};

// The action and the user are the same for each limit event here, so they are checked on the way
// and left out of the result. EXPECT lets the walk go on, so one wrong event does not hide the
// next.
std::vector<Change> changes(const std::vector<ChainEvent>& events) {
    std::vector<Change> list;
    for (const ChainEvent& e : events) {
        EXPECT_EQ(e.action, ChainEvent::kSetting);
        EXPECT_EQ(e.userName, QStringLiteral("admin"));
        EXPECT_EQ(e.fullName, QStringLiteral("王 管理"));
        list.push_back({e.subject, e.oldValue, e.newValue});
    }
    return list;
}

TEST(SettingChanges, EachChangedLimitIsOneEventUnderItsProfileKey) {
    const CheckLimits before;
    struct Case {
        const char* what;
        std::function<void(CheckLimits&)> change;
        std::vector<Change> expected;
    };
    const Case cases[] = {
        {"nothing", [](CheckLimits&) {}, {}},
        {"a repeatability limit",
         [](CheckLimits& l) { l.forMethod(2).repeatability = 0.15; },
         {{"Checks/Repeatability2", "0.2", "0.15"}}},
        {"a limit taken away and the blank age",
         [](CheckLimits& l) {
             // A limit without a value is recorded as empty text: the default 2 becomes "" as the
             // new value.
             l.forMethod(1).maxRelative.reset();
             l.blankAgeHours = 8;
         },
         {{"Checks/RelativeViscosityMax1", "2", ""}, {"Checks/BlankAgeHours", "24", "8"}}},
        {"a control sample added",
         [](CheckLimits& l) {
             l.controls.push_back({"00001234", 0.652, 0.02});
         },
         {{"Checks/ControlSamples", "", "00001234: 0.652 ± 0.02"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults again, so the change made by one does not leak into
        // the next.
        CheckLimits after = before;
        c.change(after);
        EXPECT_EQ(changes(limitChanges(before, after, "admin", "王 管理")), c.expected);
    }
}

TEST(SettingChanges, EachDeletedTubeIsAnEventWithTheBlankTimeItHad) {
    TubeList before;
    before.storeBlankTime("008", 95.25f);
    before.storeBlankTime("12", 101.5f);
    before.storeBlankTime("甲", 99.0f);
    TubeList after = before;
    after.retainOnly({"12"});
    const std::vector<ChainEvent> events = tubeDeletions(before, after, "admin", "王 管理");
    // The indexes below need both events to be there, so the test stops here otherwise.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, ChainEvent::kTubeDeleted);
    EXPECT_EQ(events[0].subject, QStringLiteral("008"));
    EXPECT_EQ(events[0].oldValue, QStringLiteral("95.25"));
    EXPECT_EQ(events[1].subject, QStringLiteral("甲"));
    EXPECT_TRUE(tubeDeletions(after, after, "admin", "").empty());
}

} // namespace
