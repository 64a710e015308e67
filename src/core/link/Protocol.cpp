/*
 * Translates between protocol bytes and plain values for both ends of the line, keeping no state
 * between calls. On the host side a block is first classified, then its presence bytes or unit
 * frames are sized and decoded. On the instrument side parseHostCommand() reads a byte stream and
 * can ask for more input, while the encoders build the replies. Decoders that take a bare pointer
 * rely on the caller having checked the length.
 */
#include "core/link/Protocol.h"

#include "core/text/TextId.h"

#include <bit>
#include <cmath>

namespace {
// Keeps the low eight bits: 256 becomes 00 and -1 becomes FF.
std::uint8_t byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
} // namespace

Command4 encodePresenceQuery() {
    return {Wire::kHostHeader, Wire::kListByte, 0x01, 0x00};
}

Command4 encodePresenceConfirm() {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdPresenceConfirm, 0x00};
}

Command6 encodeStartRun(int unitNumber, int warmupCount, int measureCount) {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdStartRun,
            byte(unitNumber),  byte(warmupCount),  byte(measureCount)};
}

Command4 encodeStopRun(int unitNumber) {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdStopRun, byte(unitNumber)};
}

// The length tests rise along with the bytes each kind needs, so no test reads past the block. A
// bare FF F0 already counts as a presence list, while FF FE 02 needs its unit byte and F0 E0 needs
// five bytes.
BlockKind classifyBlock(const std::uint8_t* block, std::size_t length) {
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

std::optional<int> unitIndexFromWire(std::uint8_t unitByte) {
    // The signed reading makes 80..FF negative, so they name no unit. 07 gives (7 - 1) % 6 = 0,
    // the first slot.
    const int v = static_cast<std::int8_t>(unitByte);
    if (v < 1)
        return std::nullopt;
    return (v - 1) % Wire::kUnitCount;
}

// The two nibbles are judged separately: 13 is slot 2 and absent, while 07 is present but names no
// slot.
PresenceEntry decodePresenceByte(std::uint8_t p) {
    PresenceEntry entry;
    const int slot = (p & 0x0F) - 1;
    if (slot >= 0 && slot < Wire::kUnitCount)
        entry.slot = slot;
    entry.present = (p & 0xF0) == 0;
    return entry;
}

FrameSize unitFrameLength(const std::uint8_t* frame, std::size_t left) {
    FrameSize size;
    if (left < 4)
        return {FrameSize::Incomplete, 0, 0};
    // Stored before any later exit, because rejectedResult() needs the type even when the count is
    // bad or the frame is cut short.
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
        // Read as signed, so a count byte of FF is -1 and gives BadCount. A count of 3 gives 5 + 4
        // * 3 = 17 bytes.
        const int count = static_cast<std::int8_t>(frame[4]);
        if (count < 0 || count > Wire::kMaxResultTimes) {
            size.kind = FrameSize::BadCount;
            return size;
        }
        size.length = 5 + 4 * count;
        break;
    }
    default:
        size.kind = FrameSize::UnknownType;
        return size;
    }
    // The length stays set to the full size even when the frame is Incomplete, so callers must
    // check the kind before stepping by it.
    size.kind =
        static_cast<std::size_t>(size.length) > left ? FrameSize::Incomplete : FrameSize::Complete;
    return size;
}

StatusInfo decodeStatusByte(std::uint8_t s) {
    StatusInfo info;
    info.code = s & 0x0F;
    // FF is kept out of the faults: it becomes status code 15, whereas 23 is fault code 3 and 05
    // is status code 5.
    info.fault = (s & 0xF0) != 0 && s != 0xFF;
    info.textId = (info.fault ? TextId::FaultBase : TextId::StatusBase) + info.code;
    return info;
}

float decodeTime(const std::uint8_t* b) {
    // Built by shifts, so the result does not depend on the host's byte order. The sign is dropped
    // afterwards: 00 00 48 C2 is -50 and comes back as 50.
    const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return std::fabs(std::bit_cast<float>(bits));
}

std::array<std::uint8_t, 4> encodeTime(float seconds) {
    const auto bits = std::bit_cast<std::uint32_t>(seconds);
    return {byte(int(bits & 0xFF)), byte(int(bits >> 8)), byte(int(bits >> 16)),
            byte(int(bits >> 24))};
}

// The kind stays Incomplete until a command is recognised, so every early return of the untouched
// struct means "wait for more". An unknown start gives up just one byte, which lets the caller
// find a command behind stray bytes: 00 FF F0 01 00 loses the 00 and then parses as a query.
HostCommand parseHostCommand(const std::uint8_t* b, std::size_t length) {
    HostCommand command;
    const auto unknown = [&command] {
        command.kind = HostCommand::Unknown;
        command.length = 1;
        return command;
    };
    // Records the command's full length even when too few bytes have arrived; the kind is then
    // still Incomplete and nothing may be consumed yet.
    const auto need = [&command, length](std::size_t n) {
        command.length = int(n);
        return length >= n;
    };
    if (length == 0)
        return command;
    if (b[0] != Wire::kHostHeader)
        return unknown();
    if (length < 2)
        return command;
    if (b[1] == Wire::kListByte) {
        if (!need(4))
            return command;
        // Checked only once all four bytes are there, so FF F0 05 still waits for a fourth byte
        // before it is found unknown.
        if (b[2] != 0x01 || b[3] != 0x00)
            return unknown();
        command.kind = HostCommand::PresenceQuery;
        return command;
    }
    if (b[1] != Wire::kCommandByte)
        return unknown();
    if (length < 3)
        return command;
    switch (b[2]) {
    case Wire::kCmdStartRun:
        if (!need(6))
            return command;
        command.kind = HostCommand::StartRun;
        command.unit = b[3];
        command.warmups = b[4];
        command.measures = b[5];
        return command;
    case Wire::kCmdStopRun:
        if (!need(4))
            return command;
        command.kind = HostCommand::StopRun;
        command.unit = b[3];
        return command;
    case Wire::kCmdPresenceConfirm:
        if (!need(4))
            return command;
        command.kind = HostCommand::PresenceConfirm;
        return command;
    default:
        return unknown();
    }
}

// Mirrors decodePresenceByte(): unit 3 is 03 when present and 13 when absent.
std::uint8_t encodePresenceByte(int unitNumber, bool present) {
    return byte((unitNumber & 0x0F) | (present ? 0x00 : 0x10));
}

std::array<std::uint8_t, 2 + Wire::kUnitCount>
encodePresenceList(const std::array<bool, Wire::kUnitCount>& present) {
    std::array<std::uint8_t, 2 + Wire::kUnitCount> list{Wire::kHostHeader, Wire::kListByte};
    for (int i = 0; i < Wire::kUnitCount; ++i)
        list[std::size_t(2 + i)] = encodePresenceByte(i + 1, present[std::size_t(i)]);
    return list;
}

// Has the same first four bytes as the StartRun it answers, without the two run counts.
Command4 encodeStartAck(int unitNumber) {
    return {Wire::kHostHeader, Wire::kCommandByte, Wire::kCmdStartRun, byte(unitNumber)};
}

std::array<std::uint8_t, 5> encodeStatusFrame(int unitNumber, std::uint8_t status) {
    return {Wire::kFrameHeader0, Wire::kFrameHeader1, byte(unitNumber), Wire::kTypeStatus, status};
}

// The type is written unchecked; unitFrameLength() expects these eight bytes only for the
// measuring and warm-up types.
std::array<std::uint8_t, 8> encodeTimeFrame(int unitNumber, std::uint8_t type, float seconds) {
    const auto t = encodeTime(seconds);
    return {
        Wire::kFrameHeader0, Wire::kFrameHeader1, byte(unitNumber), type, t[0], t[1], t[2], t[3]};
}

// The count is not derived from the times. A count of 3 with two times yields 13 bytes where
// unitFrameLength() expects 17, so at the end of a block it reads as Incomplete.
std::vector<std::uint8_t> encodeResultFrame(int unitNumber, std::uint8_t countByte,
                                            const std::vector<float>& times) {
    std::vector<std::uint8_t> frame{Wire::kFrameHeader0, Wire::kFrameHeader1, byte(unitNumber),
                                    Wire::kTypeResult, countByte};
    for (float seconds : times) {
        const auto t = encodeTime(seconds);
        frame.insert(frame.end(), t.begin(), t.end());
    }
    return frame;
}
