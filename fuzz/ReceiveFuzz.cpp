// The station's whole receive path under arbitrary input: blocks as the line
// could deliver them, in any number and order, go through the link supervisor
// to six measuring units whose runs the input starts and stops, down to their
// figures, the report files, the tube's blank time and the record the results
// store would get with its validity checks. Nothing may crash, overread or hit
// undefined behaviour; every report file must hold exactly the blocks of the
// results the units announced, each whole, in the order they came; the tube
// file and the blank-time ledger must hold each tube's last blank result; and
// every run's record must read back from its JSON as it was.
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
//   1  start unit (bits 3..5 mod 6) with parameters from the next 12 bytes
//      (the first: bit 0 the mode, bit 1 whether the run names its tube);
//   2  stop unit (bits 3..5 mod 6);
//   3  line lost, or the unit's presence (bits 3..5 mod 6, bit 6 present);
//   4  the measuring method (bits 3..6: 0..15) and the port setting's number.
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/RunRecord.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/Report.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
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

struct Start {
    UnitRecord parameters;
    QString tubeText;
};

// Parameters as the parameter dialog can give them: mode, tube 0..999,
// sample number, weight and blank time (0 included: the figures are not
// guarded against it), 1..5 timed and 0..5 warm-up runs; the tube's text
// when the run names one, as the dialog's runs do.
Start parameters(Input& in) {
    Start start;
    UnitRecord& p = start.parameters;
    const std::uint8_t mode = in.byte();
    p.m_mode = mode & 1;
    p.m_tubeNo = in.word() % 1000;
    if (mode & 2)
        start.tubeText = QString::number(p.m_tubeNo);
    p.m_sampleNo = int(in.word()) * 1000 + in.byte();
    p.m_sampleWeight = float(in.word()) / 10000.0f;
    p.m_blankTime = float(in.word()) / 100.0f;
    p.m_measureCount = 1 + in.byte() % 5;
    p.m_preheatCount = in.byte() % 6;
    return start;
}

// What a tube's blank runs leave behind: its last result's average and when
// it was measured.
struct BlankKept {
    float average;
    qint64 measuredAt;
};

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
    std::map<QString, BlankKept> blanks;
    for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
        units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
        MeasuringUnit* unit = units.back().get();
        link.registerUnit(unit);
        QObject::connect(unit, &MeasuringUnit::runEnded, unit,
                         [&settings, &expected, &blanks, unit](MeasuringUnit::RunEnd how) {
                             // The record the station hands to the results
                             // store, read back as the store reads it.
                             const RunRecord run = recordOfRun(*unit, how, settings, true);
                             announceFailedChecks(*unit, run);
                             const auto back = RunRecord::fromJson(run.toJson());
                             if (!back || !(*back == run))
                                 std::abort();
                             if (how != MeasuringUnit::RunEnd::Result)
                                 return;
                             const UnitRecord& r = unit->record();
                             if (r.m_timeCount < 0 || r.m_timeCount > Wire::kMaxResultTimes)
                                 std::abort();
                             expected[reportFileName(r)] +=
                                 reportBlock(r, settings.measureMethod,
                                             portNumberFromSetting(settings.m_portSetting));
                             if (r.m_mode == 0 && !unit->tubeText().isEmpty() &&
                                 std::isfinite(r.m_avgTime) && r.m_avgTime > 0.0f)
                                 blanks[unit->tubeText()] = {r.m_avgTime, r.m_resultTime};
                         });
        QObject::connect(unit, &MeasuringUnit::reportFailed, unit,
                         [](const QString&) { std::abort(); });
    }

    Input in{data, size};
    while (!in.atEnd()) {
        const std::uint8_t op = in.byte();
        const int slot = ((op >> 3) & 7) % Wire::kUnitCount;
        switch (op & 7) {
        case 1: {
            const Start start = parameters(in);
            units[std::size_t(slot)]->start(start.parameters, start.tubeText);
            break;
        }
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
    std::set<QString> files;
    for (const auto& [name, blocks] : expected) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != blocks)
            std::abort();
        files.insert(name);
    }
    // The tube file and the ledger hold each tube's last blank result.
    if (!blanks.empty()) {
        QFile tubeFile(settings.tubeFilePath());
        if (!tubeFile.open(QIODevice::ReadOnly))
            std::abort();
        const TubeList saved = TubeList::fromBytes(tubeFile.readAll());
        for (const auto& [text, kept] : blanks) {
            const TubeRecord* record = saved.find(text);
            const auto measured = settings.blankMeasured(text);
            if (!record || std::memcmp(&record->fBlankTime, &kept.average, sizeof(float)) != 0 ||
                !measured || measured->toSecsSinceEpoch() != kept.measuredAt)
                std::abort();
        }
        files.insert(QFileInfo(settings.tubeFilePath()).fileName());
        files.insert(QFileInfo(settings.blankLedgerPath()).fileName());
    }
    const QDir dir(g_dir->path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!files.count(name))
            std::abort(); // a file nobody announced a result for
        QFile::remove(dir.filePath(name));
    }
    if (!dir.isEmpty())
        std::abort();
    return 0;
}
