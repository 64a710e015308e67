// The twelve pictures of the viscometer bulb shown in a unit's form, keyed by
// their resource numbers, and the choice of picture from the unit's status.
//
//   158        idle: the bulb outline, black on light cyan RGB(128,255,255)
//   159..163   five steps of a green RGB(0,128,0) dashed arrow pointing down
//              (the liquid falls back through the bulb)
//   164..168   five steps of the green dashed arrow pointing up (the liquid
//              is lifted)
//   169        the outline on grey RGB(128,128,128): the unit is absent
//
// Every picture is 70 x 70 pixels, drawn anew on each call (the form releases
// the previous one when it shows the next).
#pragma once

class QPixmap;

inline constexpr int kBulbIdle = 158;
inline constexpr int kBulbDownFirst = 159;
inline constexpr int kBulbUpFirst = 164;
inline constexpr int kBulbAbsent = 169;
inline constexpr int kBulbSize = 70;
inline constexpr int kBulbSteps = 5;

// The picture with resource number `id`; a null pixmap for any other number.
QPixmap bulbPicture(int id);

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
