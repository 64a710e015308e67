// The data of one measuring unit: its test parameters, and the figures of its
// last result. UnitView carries one; the calculation, the report writer, the
// parameter dialog and the tools work on it without any window.
#pragma once

#include <cstdint>

struct UnitRecord {
    // Parameters, written by the parameter dialog on OK.
    std::int32_t m_mode = 1;         // 0 blank run (空白), 1 sample run (样品)
    std::int32_t m_sampleNo = 0;     // 样品号, printed "%08d"
    std::int32_t m_tubeNo = 0;       // 粘度管号, printed "%03d"
    float m_sampleWeight = 0.0f;     // g
    float m_blankTime = 0.0f;        // t0, s
    std::int32_t m_measureCount = 3; // timed runs requested, 1..5
    std::int32_t m_preheatCount = 2; // warm-up runs requested, 0..5

    // Last result, written when a result frame is handled.
    float m_result = 0.0f;         // dl/g, or mL/g for the PVC method
    float m_avgTime = 0.0f;        // s
    std::int32_t m_timeCount = 0;  // flow times in the result, 0..5
    float m_time[20] = {};         // entries from m_timeCount on are 0
    float m_kValue = 0.0f;         // PVC method only
    float m_polyDegree = 0.0f;     // PVC method only
    std::int64_t m_resultTime = 0; // seconds since 1970-01-01 UTC

    std::int32_t m_unitIndex = 0; // slot 0..5; unit number on the wire is +1
};
