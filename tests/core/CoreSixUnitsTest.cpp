// Six measuring units on one link supervisor, started at the same moment and
// run to their results against the simulated instrument, with nothing but the
// station's core and a QCoreApplication. Every report block must be the one
// the calculation and report code make of the flow times the instrument
// actually sent: a unit that mixed up another unit's frames, computed with the
// wrong method, lost a run or wrote one twice shows up as a wrong byte.
#include "InstrumentSimulator.h"
#include "Pty.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// The flow times of every result frame the simulator put on the line, by
// unit number, in the order they went out.
class SentResults {
public:
    void take(const QString& traceLine) {
        if (!traceLine.startsWith(QStringLiteral("tx ")))
            return;
        const QByteArray bytes = QByteArray::fromHex(traceLine.mid(3).toLatin1());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const auto length = std::size_t(bytes.size());
        if (classifyBlock(data, length) != BlockKind::UnitFrames)
            return;
        walkUnitFrames(data, length, [this](const std::uint8_t* frame, std::size_t left) {
            const FrameSize size = unitFrameLength(frame, left);
            if (size.kind != FrameSize::Complete)
                return 0;
            if (size.type == Wire::kTypeResult) {
                std::vector<float> times;
                for (int i = 0; i < frame[4]; ++i)
                    times.push_back(decodeTime(frame + 5 + 4 * i));
                m_times[frame[2]].push_back(times);
            }
            return size.length;
        });
    }
    const std::vector<std::vector<float>>& of(int unitNumber) { return m_times[unitNumber]; }

private:
    std::map<int, std::vector<std::vector<float>>> m_times;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class CoreSixUnits : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.isValid());
        previousCurrent = QDir::currentPath();
        // The reports go to the current folder.
        QDir::setCurrent(dir.path());
        qputenv("ZELV_COM1", pty.slavePath().toLocal8Bit());
        settings.setTubeFileFolder(dir.path());
        settings.measureMethod = GetParam();
        for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
            units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
            link.registerUnit(units.back().get());
        }
    }
    void TearDown() override {
        units.clear();
        qunsetenv("ZELV_COM1");
        QDir::setCurrent(previousCurrent);
    }

    QTemporaryDir dir;
    PtyPair pty;
    QString previousCurrent;
    StationSettings settings;
    LinkSupervisor link;
    std::vector<std::unique_ptr<MeasuringUnit>> units;
};

TEST_P(CoreSixUnits, RunAtOnceAndReportWhatTheInstrumentMeasured) {
    const int method = GetParam();
    SimSettings simSettings;
    simSettings.m_dSpeed = 200;
    simSettings.m_seed = 23;
    simSettings.m_dRatio = {1.38, 1.2, 1.5, 1.1, 1.8, 1.3};
    InstrumentSimulator sim(pty.masterFd(), simSettings);
    SentResults sent;
    QObject::connect(&sim, &InstrumentSimulator::trace, &sim,
                     [&sent](const QString& line) { sent.take(line); });
    ASSERT_TRUE(sim.start());

    QSignalSpy linked(&link, &LinkSupervisor::linked);
    ASSERT_TRUE(link.start(1));
    ASSERT_TRUE(linked.wait(5000)) << "no presence list";

    // Units 1..5 run samples with their own tube, weight and blank time; unit
    // 6 runs a blank, which goes to the blank file instead of the day's.
    std::vector<UnitRecord> asked(units.size());
    std::vector<std::unique_ptr<QSignalSpy>> ended;
    for (std::size_t i = 0; i < units.size(); ++i) {
        UnitRecord& p = asked[i];
        p.m_mode = i == 5 ? 0 : 1;
        p.m_tubeNo = int(i) + 11;
        p.m_sampleNo = 4000 + int(i);
        p.m_sampleWeight = 0.125f + 0.01f * float(i);
        p.m_blankTime = 99.5f + float(i);
        p.m_preheatCount = i == 5 ? 2 : 1;
        p.m_measureCount = i == 5 ? 5 : 3;
        ended.push_back(std::make_unique<QSignalSpy>(units[i].get(), &MeasuringUnit::runEnded));
    }
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i]->start(asked[i]);

    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "unit " << i + 1);
        ASSERT_TRUE(ended[i]->count() > 0 || ended[i]->wait(60000)) << "no end of run";
        ASSERT_EQ(ended[i]->count(), 1);
        EXPECT_EQ(ended[i]->at(0).at(0).value<MeasuringUnit::RunEnd>(),
                  MeasuringUnit::RunEnd::Result);
    }

    QByteArray samples;
    QByteArray blanks;
    std::vector<QByteArray> expectedSamples;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "unit " << i + 1);
        const UnitRecord& got = units[i]->record();
        const auto& results = sent.of(int(i) + 1);
        ASSERT_EQ(results.size(), 1u) << "the instrument sent one result per run";
        const std::vector<float>& times = results.front();
        ASSERT_EQ(times.size(), std::size_t(asked[i].m_measureCount));

        // What the calculation makes of those times with these parameters.
        UnitRecord expected = asked[i];
        expected.m_unitIndex = int(i);
        takeResult(expected, times.data(), int(times.size()), got.m_resultTime);
        computeFigures(expected, method);
        EXPECT_TRUE(sameBits(got.m_avgTime, expected.m_avgTime))
            << got.m_avgTime << " != " << expected.m_avgTime;
        EXPECT_TRUE(sameBits(got.m_result, expected.m_result))
            << got.m_result << " != " << expected.m_result;
        EXPECT_TRUE(sameBits(got.m_kValue, expected.m_kValue));
        EXPECT_TRUE(sameBits(got.m_polyDegree, expected.m_polyDegree));
        EXPECT_EQ(got.m_timeCount, int(times.size()));

        if (expected.m_mode == 0) {
            blanks = blankReportBlock(expected, 1);
            EXPECT_EQ(reportFileName(got), QStringLiteral("空白.txt"));
        } else {
            expectedSamples.push_back(sampleReportBlock(expected, method, 1));
            const QByteArray file = readFile(dir.filePath(reportFileName(got)));
            EXPECT_EQ(file.count(expectedSamples.back()), 1)
                << "its block, once and whole:\n"
                << expectedSamples.back().toStdString() << "\nin:\n"
                << file.toStdString();
        }
    }

    // Nothing else in the files: the five sample blocks (in whatever order the
    // results came) and the one blank block, byte for byte.
    qsizetype sampleBytes = 0;
    for (const QByteArray& block : expectedSamples)
        sampleBytes += block.size();
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        const QByteArray file = readFile(dir.filePath(name));
        if (name == QStringLiteral("空白.txt"))
            EXPECT_EQ(file, blanks);
        else
            samples += file;
    }
    EXPECT_EQ(samples.size(), sampleBytes);
}

INSTANTIATE_TEST_SUITE_P(Methods, CoreSixUnits, ::testing::Values(kMethodGb11, kMethodPvc),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == kMethodPvc ? std::string("Pvc")
                                                             : std::string("Gb11");
                         });

} // namespace
