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

#include "core/unit/BulbState.h"

class QPixmap;

// The picture with resource number `id`; a null pixmap for any other number.
QPixmap bulbPicture(int id);
