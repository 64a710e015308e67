// The station's whole receive path under arbitrary input: blocks as the line
// could deliver them, in any number and order, go through the link supervisor
// to six measuring units whose runs the input starts and stops, down to their
// figures and the report files. Nothing may crash, overread or hit undefined
// behaviour, and every report file must hold exactly the blocks of the results
// the units announced, each whole, in the order they came.
//
// The supervisor is never started, so it has no channel: what the units send
// (StartRun, StopRun, PresenceConfirm) is dropped there, and no serial port is
// needed. Each input starts from a fresh supervisor and fresh units, so a
// finding replays from its input alone.
//
// Input: a sequence of operations, each led by one byte (its low three bits
// choose the operation, the rest are the operation's own):
//   0, 5, 6, 7  a block: a length byte pair (little-endian, cut to 4200 so the
//               supervisor's own cut at 4096 is crossed), then that many bytes;
//   1  start unit (bits 3..5 mod 6) with parameters from the next 12 bytes;
//   2  stop unit (bits 3..5 mod 6);
//   3  line lost, or the unit's presence (bits 3..5 mod 6, bit 6 present);
//   4  the measuring method (bits 3..6: 0..15) and the port setting's number.
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/Report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool atEnd() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return std::uint16_t(low | (byte() << 8));
    }
};

QCoreApplication* g_app = nullptr;
QTemporaryDir* g_dir = nullptr;

void setUpOnce() {
    static int argc = 1;
    static char name[] = "receive_fuzzer";
    static char* argv[] = {name, nullptr};
    g_app = new QCoreApplication(argc, argv);
    // The units' log lines and traces would only slow the fuzzer down.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    g_dir = new QTemporaryDir();
    if (!g_dir->isValid() || !QDir::setCurrent(g_dir->path()))
        std::abort();
}

// Parameters as the parameter dialog can give them: mode, tube 0..999,
// sample number, weight and blank time (0 included: the figures are not
// guarded against it), 1..5 timed and 0..5 warm-up runs.
UnitRecord parameters(Input& in) {
    UnitRecord p;
    p.m_mode = in.byte() & 1;
    p.m_tubeNo = in.word() % 1000;
    p.m_sampleNo = int(in.word()) * 1000 + in.byte();
    p.m_sampleWeight = float(in.word()) / 10000.0f;
    p.m_blankTime = float(in.word()) / 100.0f;
    p.m_measureCount = 1 + in.byte() % 5;
    p.m_preheatCount = in.byte() % 6;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_app)
        setUpOnce();

    StationSettings settings;
    settings.setTubeFileFolder(g_dir->path());
    LinkSupervisor link;
    std::vector<std::unique_ptr<MeasuringUnit>> units;
    // What each report file must hold at the end, by name.
    std::map<QString, QByteArray> expected;
    for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
        units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
        MeasuringUnit* unit = units.back().get();
        link.registerUnit(unit);
        QObject::connect(unit, &MeasuringUnit::runEnded, unit,
                         [&settings, &expected, unit](MeasuringUnit::RunEnd how) {
                             if (how != MeasuringUnit::RunEnd::Result)
                                 return;
                             const UnitRecord& r = unit->record();
                             if (r.m_timeCount < 0 || r.m_timeCount > Wire::kMaxResultTimes)
                                 std::abort();
                             expected[reportFileName(r)] +=
                                 reportBlock(r, settings.measureMethod,
                                             portNumberFromSetting(settings.m_portSetting));
                         });
        QObject::connect(unit, &MeasuringUnit::reportFailed, unit,
                         [](const QString&) { std::abort(); });
    }

    Input in{data, size};
    while (!in.atEnd()) {
        const std::uint8_t op = in.byte();
        const int slot = ((op >> 3) & 7) % Wire::kUnitCount;
        switch (op & 7) {
        case 1:
            units[std::size_t(slot)]->start(parameters(in));
            break;
        case 2:
            units[std::size_t(slot)]->stop();
            break;
        case 3:
            if (op & 0x80)
                for (auto& unit : units)
                    unit->lineLost();
            else
                units[std::size_t(slot)]->setPresent(op & 0x40);
            break;
        case 4:
            settings.measureMethod = (op >> 3) & 15;
            settings.m_portSetting = QStringLiteral("%1,4800,N,8,1").arg(in.byte() % 4 + 1);
            break;
        default: {
            const std::size_t length = std::min<std::size_t>(in.word() % 4201, size - in.at);
            link.handleBlock(
                QByteArray(reinterpret_cast<const char*>(data + in.at), qsizetype(length)));
            in.at += length;
            break;
        }
        }
    }

    // The files hold the announced blocks and nothing else; they are removed
    // for the next input.
    for (const auto& [name, blocks] : expected) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != blocks)
            std::abort();
        file.close();
        QFile::remove(name);
    }
    if (!QDir(g_dir->path()).isEmpty())
        std::abort(); // a file nobody announced a result for
    return 0;
}
