// The bulb picture a unit shows, by number: the numbers are the pictures'
// own (the windows draw them, see ui/BulbPictures.h), and which one a unit
// shows follows from its status and its animation step.
//
//   158        idle
//   159..163   five steps of the liquid falling back through the bulb
//   164..168   five steps of the liquid being lifted
//   169        the unit is absent
#pragma once

inline constexpr int kBulbIdle = 158;
inline constexpr int kBulbDownFirst = 159;
inline constexpr int kBulbUpFirst = 164;
inline constexpr int kBulbAbsent = 169;
inline constexpr int kBulbSize = 70;
inline constexpr int kBulbSteps = 5;

// The picture for the last status code (low four bits of the status byte) at
// animation step `animFrame` (0..4): while the instrument lifts the liquid
// (codes 1..4) the arrow points up, while it falls back (5..7) down; any other
// code shows the idle bulb.
constexpr int pictureForStatus(int statusCode, int animFrame) {
    if (statusCode >= 1 && statusCode <= 4)
        return kBulbUpFirst + animFrame;
    if (statusCode >= 5 && statusCode <= 7)
        return kBulbDownFirst + animFrame;
    return kBulbIdle;
}
