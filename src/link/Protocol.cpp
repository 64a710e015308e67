/*
 * Builds the host's commands as fixed-size byte arrays and decodes what the line sends back.
 * ClassifyBlock() sorts a received block first; in a block of unit frames, UnitFrameLength() then
 * sizes the frame at the front, so that a caller can step from one to the next. The remaining
 * decoders take single bytes or four-byte times and check no lengths, so the size must be known
 * before they are called. Nothing here keeps state.
 */
#include "Protocol.h"

#include <bit>
#include <cmath>

namespace {
// Keeps the low eight bits, so a count of 300 would go out as 44; ranges are the caller's to
// check.
std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
} // namespace

Command4 EncodePresenceQuery() {
    return {Wire::kHostHeader, Wire::kListByte, 0x01, 0x00};
}

Command4 EncodePresenceConfirm() {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdPresenceConfirm, 0x00};
}

Command6 EncodeStartRun(int unitNumber, int warmupCount, int measureCount) {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdStartRun,
            Byte(unitNumber),  Byte(warmupCount),  Byte(measureCount)};
}

Command4 EncodeStopRun(int unitNumber) {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdStopRun, Byte(unitNumber)};
}

// Each length test guards the bytes read after it, so the order matters. A presence list is
// recognised from two bytes, a start acknowledgement needs four, and unit frames need five, the
// length of the shortest frame.
BlockKind ClassifyBlock(const std::uint8_t* block, std::size_t length) {
    if (length < 2)
        return BlockKind::Ignored;
    if (block[0] == Wire::kHostHeader && block[1] == Wire::kListByte)
        return BlockKind::PresenceList;
    if (length < 4)
        return BlockKind::Ignored;
    if (block[0] == Wire::kHostHeader && block[1] == Wire::kCommandByte)
        return block[2] == Wire::kCmdStartRun ? BlockKind::StartAck : BlockKind::Ignored;
    if (length < 5)
        return BlockKind::Ignored;
    if (block[0] == Wire::kFrameHeader0 && block[1] == Wire::kFrameHeader1)
        return BlockKind::UnitFrames;
    return BlockKind::Ignored;
}

// The byte is read as signed: 0 and 0x80 to 0xFF give no unit. Numbers above kUnitCount wrap
// round, so kUnitCount + 1 is index 0 again.
std::optional<int> UnitIndexFromWire(std::uint8_t unitByte) {
    const int v = static_cast<std::int8_t>(unitByte);
    if (v < 1)
        return std::nullopt;
    return (v - 1) % Wire::kUnitCount;
}

// The low half is the slot counted from 1, and a high half of zero means present: 0x01 is slot 0
// present, 0x11 slot 0 absent. A slot out of range leaves entry.slot at its default.
PresenceEntry DecodePresenceByte(std::uint8_t p) {
    PresenceEntry entry;
    const int slot = (p & 0x0F) - 1;
    if (slot >= 0 && slot < Wire::kUnitCount)
        entry.slot = slot;
    entry.present = (p & 0xF0) == 0;
    return entry;
}

// Incomplete means that more bytes are needed, while BadCount and UnknownType mean that more bytes
// would not help.
FrameSize UnitFrameLength(const std::uint8_t* frame, std::size_t left) {
    FrameSize size;
    if (left < 4)
        return {FrameSize::Incomplete, 0, 0};
    size.type = frame[3];
    switch (size.type) {
    case Wire::kTypeStatus:
        size.length = 5;
        break;
    case Wire::kTypeMeasureTime:
    case Wire::kTypeWarmupTime:
        size.length = 8;
        break;
    case Wire::kTypeResult: {
        if (left < 5) {
            size.kind = FrameSize::Incomplete;
            return size;
        }
        // Signed, so 0xFF is -1 and a bad count, not 255 times.
        const int count = static_cast<std::int8_t>(frame[4]);
        if (count < 0 || count > Wire::kMaxResultTimes) {
            size.kind = FrameSize::BadCount;
            return size;
        }
        // Five bytes up to and including the count, then four per time: two times make 13 bytes.
        size.length = 5 + 4 * count;
        break;
    }
    default:
        size.kind = FrameSize::UnknownType;
        return size;
    }
    size.kind =
        static_cast<std::size_t>(size.length) > left ? FrameSize::Incomplete : FrameSize::Complete;
    return size;
}

// A high half other than zero marks a fault, except in 0xFF. So 0x03 gives text 2002, 0x13 is a
// fault with text 2294, and 0xFF is no fault, with code 15 and text 2014.
StatusInfo DecodeStatusByte(std::uint8_t s) {
    StatusInfo info;
    info.code = s & 0x0F;
    info.fault = (s & 0xF0) != 0 && s != 0xFF;
    info.textId = (info.fault ? 2291 : 1999) + info.code;
    return info;
}

// Low byte first, whatever the machine's own byte order. The sign is dropped; NaN and infinity
// pass through.
float DecodeTime(const std::uint8_t* b) {
    const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return std::fabs(std::bit_cast<float>(bits));
}

// Same byte order as DecodeTime(), so 1.0 becomes 00 00 80 3F. The sign is kept here.
std::array<std::uint8_t, 4> EncodeTime(float seconds) {
    const auto bits = std::bit_cast<std::uint32_t>(seconds);
    return {Byte(int(bits & 0xFF)), Byte(int(bits >> 8)), Byte(int(bits >> 16)),
            Byte(int(bits >> 24))};
}
