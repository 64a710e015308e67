// What each station is doing now, for those who watch the lab from elsewhere
// (zelv-lab): one row per station and unit in the results store, updated in
// place. These rows are no part of the tamper-evident history; they are
// overwritten as the units change and say nothing once the station is gone,
// except when it was last heard of (its heartbeat).
#pragma once

#include <QString>
#include <optional>
#include <vector>

// A unit as its station last published it.
struct UnitLiveState {
    int unit = 0; // 1..6
    bool present = false;
    bool running = false;
    std::optional<int> statusCode; // the instrument's last status byte; none before any
    QString statusText;            // as the station shows it
    QString phase;                 // kPhaseWarmup, kPhaseTimed, or empty when idle
    int runDone = 0;               // the runs of the phase done so far
    int runTotal = 0;              // and how many it has
    std::optional<float> lastFlowTime; // s
    QString operatorName;
    QString changedAt; // UTC, ISO 8601 with milliseconds: when this unit last changed

    bool operator==(const UnitLiveState&) const = default;

    static inline const QString kPhaseWarmup = QStringLiteral("warmup");
    static inline const QString kPhaseTimed = QStringLiteral("timed");
};

// A station (one program on one serial port) and its units.
struct StationLiveState {
    QString host;    // as the runs name it
    QString port;    // "COM1"
    QString program; // "zelv" or "zelv-run"
    QString version;
    QString heartbeatAt; // UTC, ISO 8601 with milliseconds
    std::vector<UnitLiveState> units;

    bool operator==(const StationLiveState&) const = default;
};

// The PostgreSQL channel a store's readers LISTEN on: each publication
// notifies it with the station's host and port, separated by a TAB.
inline const QString kLiveStateChannel = QStringLiteral("zelv_live");
