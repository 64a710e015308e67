// The record's two fixed text forms: the JSON line the outbox keeps and the
// canonical text under the chain hash. Rows already stored and queued hold
// these bytes, so both are pinned here, escapes and empty fields included.
#include "core/results/RunRecord.h"

#include <gtest/gtest.h>

namespace {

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
    r.blankTime = 95.123f;
    r.weight = 0.2501f;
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
    EXPECT_EQ(run.chainHash(kGenesisHash).toStdString(),
              "62f8320b695991b131edbc9123f71598f5d8ca0343aa5928d8297e4a83d8ae4e");
    const std::optional<RunRecord> back = RunRecord::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, run);
}

TEST(RunRecordText, AnEmptyRecordKeepsItsNulls) {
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
    EXPECT_EQ(run.chainHash(kGenesisHash).toStdString(),
              "9d769cd7b0856b108e6939a439c14af7620b31152d22779e693ea4ff9463d2eb");
}

} // namespace
