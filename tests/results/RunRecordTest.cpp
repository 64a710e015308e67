// The record's two fixed text forms: the JSON line the outbox keeps and the
// canonical text under the chain hash. Rows already stored and queued hold
// these bytes, so both are pinned here, escapes and empty fields included.
#include "core/results/RunRecord.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Fills the record with values that are hard to write as text: quotes, a backslash, control
// characters, Chinese text, a lone surrogate and the largest float. The fields not set here,
// polymerisation, imported, corrects and the two hashes, stay at their defaults, so the expected
// line also shows how unset fields are written.
RunRecord pinnedRun() {
    RunRecord r;
    r.runId = QStringLiteral("2f0c6a52-5b7e-4d63-9a0e-1c2d3e4f5a6b");
    r.recordedAt = QStringLiteral("2026-12-15T08:15:30.250Z");
    r.host = QStringLiteral("lab \"A\"\\2\tbench");
    r.port = QStringLiteral("COM1");
    r.unit = 3;
    r.method = 4;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("008");
    r.sample = QStringLiteral("00001234");
    // Floats are written in the shortest form that reads back as the same float: 95.123f gives
    // 95.123, without the extra digits it gains when widened to double.
    r.blankTime = 95.123f;
    r.weight = 0.2501f;
    // Two of five warmup slots and three of five time slots are filled; the line still names all
    // ten, with null for the rest.
    r.warmups = {137.1f, 137.9f};
    r.times = {137.5f, 138.0f, 3.4028235e38f};
    r.average = 138.01f;
    r.relativeViscosity = 1.4526316f;
    r.result = 107.3f;
    r.kValue = 65.25f;
    r.endReason = RunRecord::kEndResult;
    r.reportFile = QStringLiteral("/data/报告/241215.txt");
    r.reportMinute = QStringLiteral("2026-12-15 09:30");
    r.programVersion = QStringLiteral("1.2");
    r.operatorName = QStringLiteral("张工");
    r.correctionReason = QStringLiteral("x\x01y\x7f") + QChar(0xD800) + QStringLiteral("z\r\n\b\f");
    r.checks = {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("0.2")},
                {QStringLiteral("control"), true, std::nullopt, QStringLiteral("0.65±0.01")}};
    return r;
}

TEST(RunRecordText, JsonLineAndChainHashArePinned) {
    const RunRecord run = pinnedRun();
    const QByteArray json = run.toJson();
    const char* const expected =
        R"({"run_id":"2f0c6a52-5b7e-4d63-9a0e-1c2d3e4f5a6b","recorded_at":"2026-12-15T08:15:30.250Z",)"
        R"("host":"lab \"A\"\\2\tbench","port":"COM1","unit":3,"method":4,"mode":"sample",)"
        R"("tube":"008","sample":"00001234","blank_time":95.123,"weight":0.2501,)"
        R"("w1":137.1,"w2":137.9,"w3":null,"w4":null,"w5":null,)"
        R"("t1":137.5,"t2":138,"t3":3.4028235e+38,"t4":null,"t5":null,)"
        R"("average":138.01,"relative_viscosity":1.4526316,"result":107.3,"k_value":65.25,)"
        R"("polymerisation":null,"end_reason":"result","report_file":"/data/报告/241215.txt",)"
        R"("report_minute":"2026-12-15 09:30","program_version":"1.2","operator":"张工",)"
        R"("imported":false,"corrects":"","correction_reason":"x\u0001y)" "\x7f" R"(\ud800z\r\n\b\f",)"
        R"("checks":[{"name":"repeatability","ok":false,"value":0.34,"limit":"0.2"},)"
        R"({"name":"control","ok":true,"value":null,"limit":"0.65±0.01"}],)"
        R"("previous_hash":"","hash":""})";
    EXPECT_EQ(json.toStdString(), expected);
    RunRecord firstForm = run;
    // Version 1 selects the first hash form. It is set on a copy so that run keeps its default
    // version for the comparison below, as the JSON line carries no version.
    firstForm.hashVersion = 1;
    EXPECT_EQ(firstForm.chainHash(kGenesisHash).toStdString(),
              "62f8320b695991b131edbc9123f71598f5d8ca0343aa5928d8297e4a83d8ae4e");
    const std::optional<RunRecord> back = RunRecord::fromJson(json);
    ASSERT_TRUE(back);
    // Reading back must restore the lone surrogate, the nulls and the exact floats, or a queued
    // record would differ from the one measured.
    EXPECT_EQ(*back, run);
}

TEST(RunRecordText, AnEmptyRecordKeepsItsNulls) {
    // With just an id set, missing measurements are null, texts are empty strings, and unit and
    // method are 0 rather than null.
    RunRecord run;
    run.runId = QStringLiteral("r");
    EXPECT_EQ(run.toJson().toStdString(),
              R"({"run_id":"r","recorded_at":"","host":"","port":"","unit":0,"method":0,"mode":"",)"
              R"("tube":"","sample":"","blank_time":null,"weight":null,)"
              R"("w1":null,"w2":null,"w3":null,"w4":null,"w5":null,)"
              R"("t1":null,"t2":null,"t3":null,"t4":null,"t5":null,)"
              R"("average":null,"relative_viscosity":null,"result":null,"k_value":null,)"
              R"("polymerisation":null,"end_reason":"","report_file":"","report_minute":"",)"
              R"("program_version":"","operator":"","imported":false,"corrects":"",)"
              R"("correction_reason":"","checks":[],"previous_hash":"","hash":""})");
    run.hashVersion = 1;
    EXPECT_EQ(run.chainHash(kGenesisHash).toStdString(),
              "9d769cd7b0856b108e6939a439c14af7620b31152d22779e693ea4ff9463d2eb");
}

QByteArray canonicalOf(const RunRecord& run) {
    return RunRecord::canonicalBytes(
        [&run](const QString& field) { return run.storedValue(field); });
}

// The second form's bytes, pinned: stored rows carry hashes of exactly these.
TEST(RunRecordText, TheSecondFormIsPinned) {
    RunRecord run;
    run.runId = QStringLiteral("r");
    run.unit = 2;
    run.tube = QStringLiteral("管");
    run.weight = 0.1f;
    run.times = {137.5f};
    run.checks = {{QStringLiteral("repeatability"), true, 0.1, QStringLiteral("0.2")}};
    // A value is its length, a colon and its text. The length counts UTF-8 bytes, so the one
    // character in tube gives 3. A missing number is a bare dash, which keeps it apart from empty
    // text, 0:. The float 0.1f is widened to double first, hence the 19 characters of weight.
    const char* const expected =
        "run_id=1:r\nrecorded_at=0:\nhost=0:\nport=0:\nunit=1:2\nmethod=1:0\nmode=0:\n"
        "tube=3:\xe7\xae\xa1\nsample=0:\nblank_time=-\nweight=19:0.10000000149011612\n"
        "w1=-\nw2=-\nw3=-\nw4=-\nw5=-\nt1=5:137.5\nt2=-\nt3=-\nt4=-\nt5=-\n"
        "average=-\nrelative_viscosity=-\nresult=-\nk_value=-\npolymerisation=-\n"
        "end_reason=0:\nreport_file=0:\nreport_minute=0:\nprogram_version=0:\noperator=0:\n"
        "imported=1:0\ncorrects=0:\ncorrection_reason=0:\n"
        "checks=62:[{\"name\":\"repeatability\",\"ok\":true,\"value\":0.1,\"limit\":\"0.2\"}]\n";
    EXPECT_EQ(canonicalOf(run).toStdString(), expected);
    // The previous hash goes in beside the canonical bytes, not within them.
    EXPECT_EQ(run.chainHash(kGenesisHash), RunRecord::chainHash(kGenesisHash, expected));
}

// What the first form could not tell apart, the second does: a value moved
// across the separator between two fields, and a stored double changed
// below single precision.
TEST(RunRecordText, TheSecondFormTellsApartWhatTheFirstCouldNot) {
    RunRecord a;
    a.runId = QStringLiteral("r");
    // The separator is added as a QChar because \x1F followed by 2 in one literal would be read as
    // a single longer escape.
    a.tube = QStringLiteral("1") + QChar(0x1F) + QStringLiteral("2");
    RunRecord b = a;
    b.tube = QStringLiteral("1");
    // Joined by 0x1F, both records give 1, separator, 2, separator, separator: in a the last two
    // end tube and the empty sample, in b one belongs to sample itself.
    b.sample = QStringLiteral("2") + QChar(0x1F);
    RunRecord firstA = a, firstB = b;
    firstA.hashVersion = firstB.hashVersion = 1;
    EXPECT_EQ(firstA.chainHash(kGenesisHash), firstB.chainHash(kGenesisHash));
    EXPECT_NE(a.chainHash(kGenesisHash), b.chainHash(kGenesisHash));

    RunRecord stored;
    stored.runId = QStringLiteral("r");
    stored.result = 1.3f;
    // Swaps in a double for the result field and takes the other fields from the record, as if the
    // stored column alone had been altered.
    const auto withResult = [&stored](double result) {
        return RunRecord::canonicalBytes([&](const QString& field) {
            return field == QLatin1String("result") ? QVariant(result) : stored.storedValue(field);
        });
    };
    const double exact = double(1.3f);
    // The next double above 1.3f is far closer to it than the next float, so it rounds back to
    // 1.3f.
    const double nudged = std::nextafter(exact, 2.0);
    ASSERT_EQ(float(nudged), 1.3f); // the same at single precision
    // The unaltered double must give the same bytes first; then the difference below can come from
    // the nudge alone.
    EXPECT_EQ(withResult(exact), canonicalOf(stored));
    EXPECT_NE(withResult(nudged), canonicalOf(stored));
}

} // namespace
