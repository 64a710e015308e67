// Names for the string-table numbers the program asks for directly; plain
// C++, so the codec can use them without Qt.
#pragma once

// The numbers of the texts the program asks for by name. Command prompts are
// stored under their command's id; a status text under the first number of
// its kind plus the status code.
namespace TextId {
enum : int {
    AppTitle = 128,
    StatusBase = 1999,      // + code of a normal status (1..8)
    FaultBase = 2291,       // + code of a fault status (9..15)
    Idle = 57345,
    CapsLock = 59137,
    NumLock = 59138,
    ScrollLock = 59139,
};
}
