// The instrument's wire protocol: frame layouts, block classification and the
// unit numbering on the line. Pure C++ without state, shared by the link
// supervisor, the measuring units, the simulator and the tools.
//
// Line: 4800 baud, 8N1. Host -> instrument commands:
//   PresenceQuery   FF F0 01 00
//   PresenceConfirm FF FE 04 00
//   StartRun        FF FE 02 n W M
//   StopRun         FF FE 03 n
// Instrument -> host messages:
//   PresenceList    FF F0 p1 .. pk        (the whole block; k may be 0)
//   StartAck        FF FE 02 n ..          (only the first four bytes count)
//   unit frames     F0 E0 n T ..           (T 01 status, 02 timed run,
//                                           03 result, 04 warm-up)
// There is no checksum, no escaping and no carry-over between blocks: a block
// is parsed by itself from its first byte, and whatever does not fit is dropped
// silently.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Wire {
constexpr std::uint8_t kHostHeader = 0xFF;
constexpr std::uint8_t kListByte = 0xF0;
constexpr std::uint8_t kCommandByte = 0xFE;
constexpr std::uint8_t kFrameHeader0 = 0xF0;
constexpr std::uint8_t kFrameHeader1 = 0xE0;

constexpr std::uint8_t kCmdStartRun = 0x02;
constexpr std::uint8_t kCmdStopRun = 0x03;
constexpr std::uint8_t kCmdPresenceConfirm = 0x04;

constexpr std::uint8_t kTypeStatus = 0x01;
constexpr std::uint8_t kTypeMeasureTime = 0x02;
constexpr std::uint8_t kTypeResult = 0x03;
constexpr std::uint8_t kTypeWarmupTime = 0x04;

constexpr int kUnitCount = 6;
constexpr int kMaxResultTimes = 5;
constexpr std::size_t kMaxBlock = 4096;
} // namespace Wire

using Command4 = std::array<std::uint8_t, 4>;
using Command6 = std::array<std::uint8_t, 6>;

Command4 encodePresenceQuery();
Command4 encodePresenceConfirm();
Command6 encodeStartRun(int unitNumber, int warmupCount, int measureCount);
Command4 encodeStopRun(int unitNumber);

enum class BlockKind { Ignored, PresenceList, StartAck, UnitFrames };

// First match wins: <2 bytes ignored; FF F0 presence list; <4 ignored;
// FF FE 02 start acknowledgement (other FF FE ignored); <5 ignored;
// F0 E0 unit frames; anything else ignored.
BlockKind classifyBlock(const std::uint8_t* block, std::size_t length);

// Unit number byte read as signed v: v >= 1 addresses slot (v - 1) mod 6,
// so 7..12 wrap onto 1..6; v <= 0 names no unit.
std::optional<int> unitIndexFromWire(std::uint8_t unitByte);

struct PresenceEntry {
    std::optional<int> slot; // low nibble 1..6 names a slot; 0, 7..15 none
    bool present = false;    // high nibble zero
};
PresenceEntry decodePresenceByte(std::uint8_t p);

// Outcome of sizing the unit frame that starts at `frame` with `left` bytes
// to the end of the block.
struct FrameSize {
    enum Kind { Complete, Incomplete, UnknownType, BadCount } kind = UnknownType;
    int length = 0; // bytes of the frame when Complete (5, 8 or 5 + 4c)
    std::uint8_t type = 0;
    // True for every result frame that yields no result: count outside 0..5
    // or cut short. The unit's run is still stopped for those.
    bool rejectedResult() const {
        return type == Wire::kTypeResult && (kind == Incomplete || kind == BadCount);
    }
};
// Needs at least 4 bytes (5 for a result frame's count); fewer is Incomplete.
FrameSize unitFrameLength(const std::uint8_t* frame, std::size_t left);

struct StatusInfo {
    bool fault = false; // high nibble non-zero and not FF
    int code = 0;       // low nibble 0..15
    int textId = 0;     // its text in the string table (see TextId)
};
StatusInfo decodeStatusByte(std::uint8_t s);

// Little-endian IEEE single, absolute value.
float decodeTime(const std::uint8_t* fourBytes);
// The inverse, for the simulator and tests: little-endian bytes of `seconds`.
std::array<std::uint8_t, 4> encodeTime(float seconds);

// Walks the unit frames of a block the way the host does. For each frame the
// handler gets the frame's start and the bytes left in the block and returns
// the bytes it consumed; 0 ends the walk. The walk also ends when fewer than
// 5 bytes are left or they do not begin F0 E0.
template <typename Handler>
void walkUnitFrames(const std::uint8_t* block, std::size_t length, Handler&& handler) {
    std::size_t offset = 0;
    while (length - offset >= 5 && block[offset] == Wire::kFrameHeader0 &&
           block[offset + 1] == Wire::kFrameHeader1) {
        const int consumed = handler(block + offset, length - offset);
        if (consumed <= 0)
            return;
        offset += static_cast<std::size_t>(consumed);
        if (offset >= length)
            return;
    }
}

// The instrument's side of the line, for the simulator and tests. The host
// never needs these, but keeping them beside the decoders above means both
// ends share one definition of every frame.

// One command read from the start of the bytes the instrument has received.
// The stream has no block boundaries on this side: commands may arrive back to
// back or in pieces, so a parse may need more bytes before it can decide.
struct HostCommand {
    enum Kind {
        Incomplete,      // a prefix of a known command: wait for more bytes
        Unknown,         // not a command: drop `length` bytes and look again
        PresenceQuery,   // FF F0 01 00
        PresenceConfirm, // FF FE 04 xx
        StartRun,        // FF FE 02 n W M
        StopRun          // FF FE 03 n
    } kind = Incomplete;
    int length = 0; // bytes the command takes (1 for Unknown)
    std::uint8_t unit = 0;
    std::uint8_t warmups = 0;
    std::uint8_t measures = 0;
};
HostCommand parseHostCommand(const std::uint8_t* bytes, std::size_t length);

// Presence byte of unit n (1..6): n when present, n | 10 when absent.
std::uint8_t encodePresenceByte(int unitNumber, bool present);
// FF F0 p1 .. p6, one byte per unit in unit order; present[i] is unit i + 1.
std::array<std::uint8_t, 2 + Wire::kUnitCount>
encodePresenceList(const std::array<bool, Wire::kUnitCount>& present);
// FF FE 02 n
Command4 encodeStartAck(int unitNumber);
// F0 E0 n 01 S
std::array<std::uint8_t, 5> encodeStatusFrame(int unitNumber, std::uint8_t status);
// F0 E0 n T t0 t1 t2 t3, T = 02 (timed run) or 04 (warm-up run).
std::array<std::uint8_t, 8> encodeTimeFrame(int unitNumber, std::uint8_t type, float seconds);
// F0 E0 n 03 c t.. with `countByte` as c and every one of `times` after it;
// the two are independent so that a wrong count can be put on the line.
std::vector<std::uint8_t> encodeResultFrame(int unitNumber, std::uint8_t countByte,
                                            const std::vector<float>& times);
