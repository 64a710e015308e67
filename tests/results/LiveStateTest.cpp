// The stations' live state: the store's table on both databases (outside the
// chain, notified on PostgreSQL), the publisher's pace against real units,
// and the recorder writing it on its own thread.
#include "TestStores.h"

#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/results/LivePublisher.h"
#include "core/results/ResultsRecorder.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

StationLiveState station(const QString& host, const QString& port, int changes = 0) {
    StationLiveState state;
    state.host = host;
    state.port = port;
    state.program = QStringLiteral("zelv");
    state.version = QStringLiteral("1.2");
    state.heartbeatAt =
        QStringLiteral("2026-12-17T10:00:%1.000Z").arg(10 + changes, 2, 10, QLatin1Char('0'));
    for (int unit = 1; unit <= 6; ++unit) {
        UnitLiveState u;
        u.unit = unit;
        u.present = unit != 5;
        u.changedAt = QStringLiteral("2026-12-17T09:59:00.000Z");
        u.operatorName = QStringLiteral("li");
        state.units.push_back(u);
    }
    // Unit 2 runs, each change one more timed run; its numbers are odd
    // enough to show any rounding.
    UnitLiveState& running = state.units[1];
    running.running = true;
    running.statusCode = 3;
    running.statusText = QStringLiteral("测定中 第%1次").arg(changes);
    running.phase = changes == 0 ? UnitLiveState::kPhaseWarmup : UnitLiveState::kPhaseTimed;
    running.runDone = changes;
    running.runTotal = 3;
    running.lastFlowTime = 123.45f + float(changes);
    running.changedAt = state.heartbeatAt;
    return state;
}

class LiveStateStore : public StoreTest {
protected:
    QString storeUrl() const override { return m_asOwner ? m_test->ownerUrl() : m_test->url(); }
    bool m_asOwner = false; // for what brings the schema up to date
};

TEST_P(LiveStateStore, KeepsEachStationsUnitsExactlyOverwrittenInPlaceByStation) {
    QString error;
    std::vector<StationLiveState> read;
    ASSERT_TRUE(m_store.readStates(read, &error)) << error.toStdString();
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(m_store.latestHeartbeat(&error), QString());

    // Two stations on one host and one on another; the first one changes.
    const StationLiveState b = station(QStringLiteral("LAB-B"), QStringLiteral("COM1"), 1);
    const StationLiveState a2 = station(QStringLiteral("LAB-A"), QStringLiteral("COM2"), 0);
    for (const StationLiveState& state :
         {station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), 0), b, a2})
        ASSERT_TRUE(m_store.publishState(state, &error)) << error.toStdString();
    StationLiveState a1 = station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), 2);
    a1.version = QStringLiteral("1.3");
    a1.units[3].lastFlowTime.reset();
    ASSERT_TRUE(m_store.publishState(a1, &error)) << error.toStdString();

    ASSERT_TRUE(m_store.readStates(read, &error)) << error.toStdString();
    EXPECT_EQ(read, (std::vector<StationLiveState>{a1, a2, b}));
    ASSERT_TRUE(m_store.readStates(read, &error, QStringLiteral("LAB-A"), QStringLiteral("COM2")));
    EXPECT_EQ(read, std::vector<StationLiveState>{a2});
    ASSERT_TRUE(m_store.readStates(read, &error, QStringLiteral("LAB-C"), QStringLiteral("COM1")));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(m_store.latestHeartbeat(&error), a1.heartbeatAt);

    // A station whose rows carry different heartbeats (one unit left over
    // from a publication before) is as new as its newest row.
    ASSERT_EQ(m_test->raw(QStringLiteral("UPDATE station_units SET heartbeat_at = "
                                         "'2026-12-17T09:00:00.000Z' WHERE host = 'LAB-B' AND "
                                         "unit <> 4")),
              QString());
    ASSERT_TRUE(m_store.readStates(read, &error, QStringLiteral("LAB-B"), QStringLiteral("COM1")));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().heartbeatAt, b.heartbeatAt);
}

TEST_P(LiveStateStore, IsNoPartOfTheChain) {
    QString error;
    RunRecord run = resultRun(QStringLiteral("live"), 1);
    ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    const std::optional<ChainPoint> before = m_store.head(&error);
    ASSERT_TRUE(before);
    for (int change = 0; change < 3; ++change)
        ASSERT_TRUE(m_store.publishState(
            station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), change), &error))
            << error.toStdString();
    RunRecord next = resultRun(QStringLiteral("live"), 2);
    ASSERT_EQ(m_store.append(next, &error), ResultsStore::Append::Added);
    EXPECT_EQ(next.previousHash, before->hash);
    const ResultsStore::Verdict verdict = m_store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.rows, 2);
    // Anyone may clear the table: it guards nothing.
    EXPECT_EQ(m_test->raw(QStringLiteral("DELETE FROM station_units")), QString());
    EXPECT_TRUE(m_store.verify(&error).whole);
}

// A store made before the table, runs and all, takes it when this program
// opens it, and its chain stays whole; the schema's version stays, so the
// programs that came before still open it.
TEST_P(LiveStateStore, TakesTheTableWithoutANewSchemaVersion) {
    m_asOwner = true;
    m_store.close();
    open(m_store);
    QString error;
    RunRecord run = resultRun(QStringLiteral("old"), 1);
    ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added);
    m_store.close();
    ASSERT_EQ(m_test->raw(QStringLiteral("DROP TABLE station_units")), QString());
    ResultsStore reopened;
    open(reopened);
    std::vector<StationLiveState> read;
    ASSERT_TRUE(
        reopened.publishState(station(QStringLiteral("LAB-A"), QStringLiteral("COM1")), &error))
        << error.toStdString();
    ASSERT_TRUE(reopened.readStates(read, &error));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_TRUE(reopened.verify(&error).whole);
    EXPECT_EQ(reopened.count({}, &error), 1);
    reopened.close();
    // A store newer than this program is refused as before.
    ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO schema_version (version) VALUES (7)")),
              QString());
    const auto location = StoreLocation::parse(m_test->url(), &error);
    EXPECT_FALSE(reopened.open(*location, &error));
    EXPECT_TRUE(error.contains(QLatin1String("version 7"))) << error.toStdString();
}

TEST_P(LiveStateStore, NotifiesListenersOnOtherConnectionsOnPostgresOnly) {
    ResultsStore listener;
    open(listener);
    std::vector<QString> payloads;
    QString error;
    const bool subscribed = listener.subscribe(
        kLiveStateChannel, [&](const QString& payload) { payloads.push_back(payload); }, &error);
    if (!m_test->postgres()) {
        EXPECT_FALSE(subscribed);
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(subscribed) << error.toStdString();
    ASSERT_TRUE(
        m_store.publishState(station(QStringLiteral("LAB A"), QStringLiteral("COM3")), &error))
        << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !payloads.empty(); }, 10000));
    EXPECT_EQ(payloads.front(), QStringLiteral("LAB A\tCOM3"));
    // A publication that fails notifies nobody: the rows and the notice go
    // together or not at all.
    StationLiveState broken = station(QStringLiteral("LAB B"), QStringLiteral("COM1"));
    broken.units[2].unit = 0;
    ASSERT_EQ(m_test->raw(QStringLiteral(
                  "ALTER TABLE station_units ADD CONSTRAINT unit_range CHECK (unit > 0)")),
              QString());
    EXPECT_FALSE(m_store.publishState(broken, &error));
    ASSERT_TRUE(
        m_store.publishState(station(QStringLiteral("LAB C"), QStringLiteral("COM1")), &error))
        << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return payloads.size() >= 2; }, 10000));
    EXPECT_EQ(payloads,
              (std::vector<QString>{QStringLiteral("LAB A\tCOM3"), QStringLiteral("LAB C\tCOM1")}));
    std::vector<StationLiveState> read;
    ASSERT_TRUE(listener.readStates(read, &error, QStringLiteral("LAB B")));
    EXPECT_TRUE(read.empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, LiveStateStore, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

// Six real units on a link that sends nowhere, the instrument's frames
// handed to them as the link does.
class Station : public ::testing::Test {
protected:
    void SetUp() override {
        for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
            units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
            link.registerUnit(units.back().get());
        }
    }
    std::vector<MeasuringUnit*> unitPointers() const {
        std::vector<MeasuringUnit*> pointers;
        for (const auto& unit : units)
            pointers.push_back(unit.get());
        return pointers;
    }
    template <std::size_t N> void hand(const std::array<std::uint8_t, N>& frame) {
        link.handleBlock(QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(N)));
    }
    void present(const std::array<bool, Wire::kUnitCount>& which) {
        hand(encodePresenceList(which));
    }

    StationSettings settings;
    LinkSupervisor link;
    std::vector<std::unique_ptr<MeasuringUnit>> units;
};

TEST_F(Station, PublishesAtOnceThenCoalescesChangesWithinTheIntervalAndBeatsWhenIdle) {
    constexpr int kIntervalMs = 400;
    constexpr int kHeartbeatMs = 1500;
    std::vector<StationLiveState> published;
    std::vector<qint64> at;
    QElapsedTimer clock;
    clock.start();
    LivePublisher publisher(unitPointers(), QStringLiteral("zelv-run"),
                            [&](const StationLiveState& state) {
                                published.push_back(state);
                                at.push_back(clock.elapsed());
                            });
    publisher.setIntervals(kIntervalMs, kHeartbeatMs);
    publisher.setOperatorProvider([] { return QStringLiteral("wang"); });
    publisher.start();
    ASSERT_EQ(published.size(), 1u); // the state at the start, at once
    const StationLiveState first = published.front();
    EXPECT_EQ(first.host, QSysInfo::machineHostName());
    EXPECT_EQ(first.port, QStringLiteral("COM1"));
    EXPECT_EQ(first.program, QStringLiteral("zelv-run"));
    EXPECT_EQ(first.version, programVersion());
    ASSERT_EQ(first.units.size(), 6u);
    EXPECT_FALSE(first.units[0].present); // nothing heard yet
    EXPECT_EQ(first.units[5].unit, 6);

    // Many changes, each taken in as it comes, within the interval:
    // presence, a run started, its status, warm-up and timed runs.
    const std::vector<std::function<void()>> changes = {
        [&] {
            present({true, true, true, false, true, true});
        },
        [&] {
            UnitRecord parameters;
            parameters.m_mode = 0;
            parameters.m_tubeNo = 8;
            parameters.m_preheatCount = 2;
            parameters.m_measureCount = 3;
            units[1]->start(parameters, QStringLiteral("8"));
        },
        [&] { hand(encodeStartAck(2)); },
        [&] { hand(encodeStatusFrame(2, 3)); },
        [&] { hand(encodeTimeFrame(2, Wire::kTypeWarmupTime, 98.5f)); },
        [&] { hand(encodeTimeFrame(2, Wire::kTypeWarmupTime, 99.25f)); },
        [&] { hand(encodeTimeFrame(2, Wire::kTypeMeasureTime, 100.75f)); },
    };
    for (const auto& change : changes) {
        change();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(published.size(), 1u) << "nothing more within the interval";
    // Within the interval nothing more goes out; then one publication with
    // the newest of it all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() >= 2; }, 5000));
    EXPECT_GE(at[1] - at[0], kIntervalMs - 50);
    const UnitLiveState running = published[1].units[1];
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.phase, UnitLiveState::kPhaseTimed);
    EXPECT_EQ(running.runDone, 1);
    EXPECT_EQ(running.runTotal, 3);
    EXPECT_EQ(running.lastFlowTime, 100.75f);
    EXPECT_EQ(running.statusCode, std::optional<int>(3)); // the byte as it came
    EXPECT_EQ(running.statusText, units[1]->statusText());
    EXPECT_EQ(running.operatorName, QStringLiteral("wang"));
    EXPECT_TRUE(published[1].units[0].present);
    EXPECT_FALSE(published[1].units[3].present);
    EXPECT_EQ(published[1].units[3].changedAt, first.units[3].changedAt) << "unit 4 is as it was";

    // Nothing changes: a heartbeat with the same units, a new heartbeat time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() >= 3; }, 5000));
    EXPECT_GE(at[2] - at[1], kHeartbeatMs - 50);
    EXPECT_EQ(published[2].units, published[1].units);
    EXPECT_GT(published[2].heartbeatAt, published[1].heartbeatAt);

    // A change goes out within the interval, not with the next heartbeat.
    const int before = int(published.size());
    units[1]->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(published.size()) > before; }, 1000));
    EXPECT_LT(at.back() - at[std::size_t(before) - 1], kHeartbeatMs);
    const UnitLiveState& stopped = published.back().units[1];
    EXPECT_FALSE(stopped.running);
    EXPECT_TRUE(stopped.phase.isEmpty());
    EXPECT_EQ(stopped.lastFlowTime, 100.75f); // the run's last, until the next starts
}

TEST_F(Station, TheWarmUpPhaseCountsItsOwnRunsAndTheOperatorIsTheOneWhoStarted) {
    QString signedIn = QStringLiteral("li");
    LivePublisher publisher(unitPointers(), QStringLiteral("zelv"), {});
    publisher.setOperatorProvider([&] { return signedIn; });
    present({true, true, true, true, true, true});
    UnitRecord parameters;
    parameters.m_preheatCount = 2;
    parameters.m_measureCount = 5;
    units[0]->start(parameters, QStringLiteral("1"));
    signedIn = QStringLiteral("zhao");
    hand(encodeTimeFrame(1, Wire::kTypeWarmupTime, 97.0f));
    StationLiveState state = publisher.current();
    EXPECT_EQ(state.units[0].phase, UnitLiveState::kPhaseWarmup);
    EXPECT_EQ(state.units[0].runDone, 1);
    EXPECT_EQ(state.units[0].runTotal, 2);
    EXPECT_EQ(state.units[0].lastFlowTime, 97.0f);
    EXPECT_EQ(state.units[0].operatorName, QStringLiteral("li"));
    EXPECT_EQ(state.units[1].operatorName, QStringLiteral("zhao"));
    signedIn = QString(); // nobody signed in: the computer's login name
    state = publisher.current();
    EXPECT_EQ(state.units[0].operatorName, QStringLiteral("li"));
    EXPECT_EQ(state.units[1].operatorName, operatorLoginName());
    hand(encodeTimeFrame(1, Wire::kTypeWarmupTime, 98.0f));
    state = publisher.current();
    EXPECT_EQ(state.units[0].phase, UnitLiveState::kPhaseTimed);
    EXPECT_EQ(state.units[0].runDone, 0);
    EXPECT_EQ(state.units[0].runTotal, 5);
}

// The recorder writes the newest state on its own thread; a store known to
// be down is not tried for it, and the state is written once the store is
// back.
TEST(LiveStateRecorder, WritesTheNewestStateAndWaitsOutAnOutage) {
    QTemporaryDir dir;
    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    {
        ResultsRecorder recorder(url, dir.filePath(kOutboxFile));
        for (int change = 0; change < 5; ++change)
            recorder.publishState(station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), change));
        ASSERT_TRUE(recorder.flush());
    }
    ResultsStore store;
    QString error;
    ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error)) << error.toStdString();
    std::vector<StationLiveState> read;
    ASSERT_TRUE(store.readStates(read, &error));
    EXPECT_EQ(read, std::vector<StationLiveState>{
                        station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), 4)});
    store.close();

    // A store that cannot be opened (a folder where the file should be).
    const QString blocked = dir.filePath(QStringLiteral("blocked.sqlite"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    ResultsRecorder recorder(blocked, dir.filePath(QStringLiteral("outbox2.sqlite")));
    QSignalSpy down(&recorder, &ResultsRecorder::storeUnavailable);
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() > 0; }, 10000));
    recorder.publishState(station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), 1));
    EXPECT_FALSE(recorder.flush()); // not waited for, not tried
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    QSignalSpy up(&recorder, &ResultsRecorder::storeAvailable);
    ASSERT_TRUE(up.wait(ResultsRecorder::kRetryMs * 3));
    ASSERT_TRUE(store.open(*StoreLocation::parse(blocked, &error), &error));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            store.readStates(read, &error);
            return !read.empty();
        },
        5000));
    EXPECT_EQ(read.front(), station(QStringLiteral("LAB-A"), QStringLiteral("COM1"), 1));
}

} // namespace
