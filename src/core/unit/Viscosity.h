// The viscosity figures of a unit's result, and the forming of that result
// from the flow times of a result frame.
//
// The figures are single-precision values: the arithmetic runs in
// double precision and is rounded to single precision exactly where a value is
// stored (every `float` below). Reports and other programs compare these
// numbers to the last bit, so the evaluation order of each formula is part of
// its definition; this file is built without floating-point contraction.
#pragma once

#include "core/unit/UnitRecord.h"

#include <cstdint>

// The measuring methods (MeasureMethod). Any other value computes no figure.
enum MeasureMethodId : int {
    kMethodGb11 = 1,  // 国标1:1, intrinsic viscosity in dl/g
    kMethodPet23 = 2, // 涤纶2:3, intrinsic viscosity in dl/g
    kMethodODcb = 3,  // 邻二氯苯, intrinsic viscosity in dl/g
    kMethodPvc = 4,   // 聚氯乙烯, viscosity number, K value, polymerisation degree
};

// Relative viscosity ηr = single(t / t0) from the average and the blank time.
// Infinite for a blank time of 0, not a number for 0 / 0.
float relativeViscosity(const UnitRecord& unit);

// Computes the figures of `measureMethod` into the unit: m_result always
// (0 for a blank run and for a method outside 1..4), m_kValue and
// m_polyDegree for the PVC method of a sample run only; a blank run leaves
// them as they were. Nothing is guarded: a blank time or weight of 0, or a flow
// time far below the blank time, store whatever IEEE arithmetic yields.
void computeFigures(UnitRecord& unit, int measureMethod);

// Takes a result frame's flow times (already made positive) into the unit:
// m_resultTime, m_time with the unused entries cleared, m_timeCount and the
// average, summed in single precision after each addition and then divided by
// the count (0 / 0, not a number, when there are no times). The caller rejects
// counts outside 0..5 before; such a count changes nothing here either.
void takeResult(UnitRecord& unit, const float* times, int count, std::int64_t resultTime);
