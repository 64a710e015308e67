// What the simulated instrument is like and which faults it plays. The
// defaults are a healthy instrument with six units at real speed.
#pragma once

#include "core/link/Protocol.h"

#include <array>
#include <cstdint>
#include <optional>

struct SimSettings {
    using PerUnit = std::array<double, Wire::kUnitCount>;

    // Flow time of a run: blank time (s) x relative viscosity + Gaussian noise.
    PerUnit m_dBlankTime{100.0, 100.0, 100.0, 100.0, 100.0, 100.0};
    PerUnit m_dRatio{1.38, 1.38, 1.38, 1.38, 1.38, 1.38};
    double m_dNoise = 0.05;               // standard deviation in seconds; 0 for exact times
    std::optional<std::uint64_t> m_seed; // fixed seed for repeatable times; else random
    // Runs elapse this many times faster than real (a 138 s flow time takes
    // 138 / speed s). The guard times of the line below are never scaled.
    double m_dSpeed = 1.0;

    // Units reported absent in the presence list; they ignore every command.
    std::array<bool, Wire::kUnitCount> m_absent{};
    // Only the Nth presence query (and every later one) is answered; 0: none.
    int m_presenceAfter = 1;
    // Only the Nth StartRun of an idle unit is acknowledged and starts the
    // test; the count begins again when the unit is idle. 0: never.
    int m_ackAfter = 1;
    // A status byte put into every run once (e.g. 0x19), between lifting the
    // liquid and reaching the upper detection point.
    std::optional<std::uint8_t> m_faultStatus;
    // Every unit frame goes out in two parts with a pause of `splitPauseMs`
    // between them, so the host receives it as two blocks.
    bool m_splitFrames = false;
    // Every run sends one block of garbage of its own: 55 AA, then a status
    // frame the host must not find because it does not begin the block.
    bool m_garbage = false;
    // The result frame's count byte is forced to this value, and as many
    // times follow as that byte counts (more runs' worth of times are drawn
    // when it counts more than were measured).
    std::optional<std::uint8_t> m_badCount;

    // Line timing, in real milliseconds. The host cuts blocks at pauses of more
    // than 200 ms: presence lists, acknowledgements, garbage and the parts of a
    // split frame get at least `guardMs` of silence on both sides.
    int m_guardMs = 400;
    int m_splitPauseMs = 500;
    // After a test's result, StartRuns are taken as repeats of the request it
    // served until a StopRun, or until the unit's StartRuns have paused this
    // long. Ten times the station's 400 ms repeat.
    int m_freshStartAfterMs = 4000;
    // Time one character takes on the wire (4800 baud, 10 bits).
    double m_dByteTimeMs = 10000.0 / 4800.0;
};
