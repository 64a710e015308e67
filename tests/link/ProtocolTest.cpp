/*
 * Checks the byte format between the host and its units with literal byte arrays, so no port or
 * device is needed. Commands are compared byte for byte as encoded, while incoming data goes
 * through block classification, then frame lengths, unit numbers, status bytes and times. The
 * helper walk joins these parts: walkUnitFrames calls back for a frame, unitFrameLength sizes it,
 * and the number handed back decides where the walk goes next. The tests share no state and can
 * run in any order.
 */
#include "core/link/Protocol.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// An empty vector may hand over a null pointer with size zero, so the length has to be looked at
// before any byte.
BlockKind classify(const Bytes& b) {
    return classifyBlock(b.data(), b.size());
}

// Frames as the host's walk hands them out: unit slot (-1 for none), type,
// and the length consumed.
struct Walked {
    int slot;
    int type;
    int length;
    // The defaulted comparison lets a whole walk be compared as one vector.
    bool operator==(const Walked&) const = default;
};

// Walks a block the way the dispatcher does, with every unit consuming its
// frame by the codec's length (0 for anything that is not complete).
std::vector<Walked> walk(const Bytes& b) {
    std::vector<Walked> out;
    // The callback reads f[2] and f[3] without looking at left. It relies on the walk ending when
    // fewer than five bytes remain.
    walkUnitFrames(b.data(), b.size(), [&](const std::uint8_t* f, std::size_t left) {
        const FrameSize size = unitFrameLength(f, left);
        // The kind has to be tested, not just the length: an incomplete result frame can report
        // the 13 bytes it would need, and returning that would step past the end of the block.
        const int consumed = size.kind == FrameSize::Complete ? size.length : 0;
        const auto slot = unitIndexFromWire(f[2]);
        // Recorded before returning, so the frame that stops the walk also appears in the output,
        // with a consumed length of 0.
        out.push_back({slot ? *slot : -1, f[3], consumed});
        return consumed;
    });
    return out;
}
} // namespace

TEST(Protocol, EncodesTheFourCommands) {
    EXPECT_EQ(encodePresenceQuery(), (Command4{0xFF, 0xF0, 0x01, 0x00}));
    EXPECT_EQ(encodePresenceConfirm(), (Command4{0xFF, 0xFE, 0x04, 0x00}));
    EXPECT_EQ(encodeStartRun(3, 2, 5), (Command6{0xFF, 0xFE, 0x02, 0x03, 0x02, 0x05}));
    // 255 warm-up runs fill their byte as 0xFF. The unit number goes out one-based and unchanged.
    EXPECT_EQ(encodeStartRun(6, 255, 0), (Command6{0xFF, 0xFE, 0x02, 0x06, 0xFF, 0x00}));
    EXPECT_EQ(encodeStopRun(4), (Command4{0xFF, 0xFE, 0x03, 0x04}));
}

// The kinds need different minimum lengths: two bytes for a presence list, four for a start
// acknowledgement and five for unit frames. An acknowledgement keeps its kind when a unit frame
// follows it, and a stray byte in front of F0 E0 is not skipped to look for a header.
TEST(Protocol, ClassifiesBlocksFirstMatchWins) {
    struct Case {
        Bytes block;
        BlockKind kind;
    } cases[] = {
        {{}, BlockKind::Ignored},
        {{0xFF}, BlockKind::Ignored},
        {{0xFF, 0xF0}, BlockKind::PresenceList},
        {{0xFF, 0xF0, 0x01, 0x02, 0x13}, BlockKind::PresenceList},
        {{0xFF, 0xFE, 0x02}, BlockKind::Ignored},
        {{0xFF, 0xFE, 0x02, 0x03}, BlockKind::StartAck},
        {{0xFF, 0xFE, 0x02, 0x03, 0xF0, 0xE0, 0x03, 0x01, 0x02}, BlockKind::StartAck},
        {{0xFF, 0xFE, 0x03, 0x03}, BlockKind::Ignored},
        {{0xFF, 0xFE, 0x04, 0x00}, BlockKind::Ignored},
        {{0xF0, 0xE0, 0x01, 0x01}, BlockKind::Ignored},
        {{0xF0, 0xE0, 0x01, 0x01, 0x01}, BlockKind::UnitFrames},
        {{0x55, 0xF0, 0xE0, 0x01, 0x01, 0x01}, BlockKind::Ignored},
        {{0xF0, 0xE1, 0x01, 0x01, 0x01}, BlockKind::Ignored},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.block), c.kind) << "block of " << c.block.size() << " bytes";
}

// The byte counts as signed, so 0x80 to 0xFF are negative and name no unit. Positive numbers wrap
// by sixes: 0x0C is 12, and (12 - 1) % 6 gives slot 5.
TEST(Protocol, UnitNumbersWrapAndNonPositiveNamesNone) {
    struct Case {
        std::uint8_t byte;
        int slot; // -1: none
    } cases[] = {{0x01, 0},  {0x06, 5},  {0x07, 0},  {0x0C, 5}, {0x0D, 0}, {0x7F, (127 - 1) % 6},
                 {0x00, -1}, {0x80, -1}, {0x85, -1}, {0xFF, -1}};
    for (const auto& c : cases) {
        const auto slot = unitIndexFromWire(c.byte);
        EXPECT_EQ(slot ? *slot : -1, c.slot) << "byte " << int(c.byte);
    }
}

// The low half of the byte is the unit and a non-zero high half means absent: 0x13 is unit 3, slot
// 2, not there. 0x07 names nobody here, although in a unit frame it would wrap to slot 0. An entry
// without a slot can still say present, so the slot has to be checked first.
TEST(Protocol, PresenceBytesNameSlotsWithoutWrapping) {
    struct Case {
        std::uint8_t byte;
        int slot;
        bool present;
    } cases[] = {{0x01, 0, true},  {0x06, 5, true},  {0x13, 2, false},  {0xF4, 3, false},
                 {0x00, -1, true}, {0x07, -1, true}, {0x1F, -1, false}, {0x0F, -1, true}};
    for (const auto& c : cases) {
        const PresenceEntry e = decodePresenceByte(c.byte);
        EXPECT_EQ(e.slot ? *e.slot : -1, c.slot) << "byte " << int(c.byte);
        EXPECT_EQ(e.present, c.present) << "byte " << int(c.byte);
    }
}

// The low half is the code and a non-zero high half marks a fault, except for 0xFF, which is plain
// status 15. Text ids are 1999 plus the code for a status and 2291 plus the code for a fault, so
// 0x19 gives 2291 + 9 = 2300.
TEST(Protocol, StatusBytesClassAndText) {
    struct Case {
        std::uint8_t byte;
        bool fault;
        int code;
        int textId;
    } cases[] = {{0x01, false, 1, 2000},  {0x08, false, 8, 2007}, {0x00, false, 0, 1999},
                 {0xFF, false, 15, 2014}, {0x19, true, 9, 2300},  {0x1A, true, 10, 2301},
                 {0x1F, true, 15, 2306},  {0xFE, true, 14, 2305}, {0x10, true, 0, 2291},
                 {0x18, true, 8, 2299}};
    for (const auto& c : cases) {
        const StatusInfo s = decodeStatusByte(c.byte);
        EXPECT_EQ(s.fault, c.fault) << "byte " << int(c.byte);
        EXPECT_EQ(s.code, c.code) << "byte " << int(c.byte);
        EXPECT_EQ(s.textId, c.textId) << "byte " << int(c.byte);
    }
}

TEST(Protocol, TimesAreLittleEndianSinglesTakenAbsolute) {
    // Read from the last byte back this is 0x41200000, or 10.0; 0xC1 only adds the sign bit, which
    // decoding drops. The values are exact in binary, so they can be compared for equality.
    const std::uint8_t ten[] = {0x00, 0x00, 0x20, 0x41};
    const std::uint8_t minusTen[] = {0x00, 0x00, 0x20, 0xC1};
    const std::uint8_t warm[] = {0x00, 0x00, 0xCC, 0x41};
    EXPECT_EQ(decodeTime(ten), 10.0f);
    EXPECT_EQ(decodeTime(minusTen), 10.0f);
    EXPECT_EQ(decodeTime(warm), 25.5f);
    const auto bytes = encodeTime(137.5f);
    EXPECT_EQ(decodeTime(bytes.data()), 137.5f);
}

// A result frame takes five bytes plus four for each time: a count of 1 needs 9, a count of 2
// needs 13. A count of zero is complete, while 6 is refused whatever follows. Only result frames
// count as rejected results; a time frame cut short does not.
TEST(Protocol, FrameLengths) {
    struct Case {
        Bytes frame;
        FrameSize::Kind kind;
        int length;
        bool rejectedResult;
    } cases[] = {
        {{0xF0, 0xE0, 1, 0x01, 0x01}, FrameSize::Complete, 5, false},
        {{0xF0, 0xE0, 2, 0x02, 0, 0, 0x20, 0x41}, FrameSize::Complete, 8, false},
        {{0xF0, 0xE0, 2, 0x02, 0, 0, 0x20}, FrameSize::Incomplete, 0, false},
        {{0xF0, 0xE0, 2, 0x04, 0, 0, 0xCC, 0x41}, FrameSize::Complete, 8, false},
        {{0xF0, 0xE0, 1, 0x03, 0x00}, FrameSize::Complete, 5, false},
        {{0xF0, 0xE0, 1, 0x03, 0x01, 0, 0, 0x20, 0x41}, FrameSize::Complete, 9, false},
        {{0xF0, 0xE0, 1, 0x03, 0x02, 0, 0, 0x20, 0x41}, FrameSize::Incomplete, 13, true},
        {{0xF0, 0xE0, 1, 0x03, 0x06, 0, 0, 0, 0}, FrameSize::BadCount, 0, true},
        {{0xF0, 0xE0, 1, 0x03, 0x80}, FrameSize::BadCount, 0, true},
        {{0xF0, 0xE0, 1, 0x03, 0xFF}, FrameSize::BadCount, 0, true},
        {{0xF0, 0xE0, 1, 0x00, 0x01}, FrameSize::UnknownType, 0, false},
        {{0xF0, 0xE0, 1, 0x05, 0x01}, FrameSize::UnknownType, 0, false},
        {{0xF0, 0xE0, 1, 0x81, 0x01}, FrameSize::UnknownType, 0, false},
    };
    for (const auto& c : cases) {
        const FrameSize s = unitFrameLength(c.frame.data(), c.frame.size());
        EXPECT_EQ(s.kind, c.kind) << "type " << int(c.frame[3]) << " size " << c.frame.size();
        // The length is compared for complete frames only, so the 13 in the incomplete case is not
        // checked.
        if (c.kind == FrameSize::Complete) {
            EXPECT_EQ(s.length, c.length);
        }
        EXPECT_EQ(s.rejectedResult(), c.rejectedResult) << "type " << int(c.frame[3]);
    }
}

// A consumed length of 0 marks the frame where the walk gave up, so the good status behind a bad
// count is never reached. Garbage leaves no entry, because the callback is not called without a
// header. A frame naming no unit still has its length, and the walk goes on past it.
TEST(Protocol, WalksBackToBackFramesAndStopsWhereTheHostStops) {
    struct Case {
        std::string name;
        Bytes block;
        std::vector<Walked> frames;
    } cases[] = {
        {"status then timed run",
         {0xF0, 0xE0, 0x01, 0x01, 0x01, 0xF0, 0xE0, 0x02, 0x02, 0, 0, 0x20, 0x41},
         {{0, 1, 5}, {1, 2, 8}}},
        {"unit 7 is unit 1", {0xF0, 0xE0, 0x07, 0x01, 0x01}, {{0, 1, 5}}},
        {"unit 0 and 0x85 name none",
         {0xF0, 0xE0, 0x00, 0x01, 0x01, 0xF0, 0xE0, 0x85, 0x01, 0x01},
         {{-1, 1, 5}, {-1, 1, 5}}},
        {"time frame cut short ends the walk", {0xF0, 0xE0, 0x02, 0x02, 0, 0, 0x20}, {{1, 2, 0}}},
        {"bad count stops before the status behind it",
         {0xF0, 0xE0, 0x01, 0x03, 0x06, 0xF0, 0xE0, 0x01, 0x01, 0x01},
         {{0, 3, 0}}},
        {"valid result then status",
         {0xF0, 0xE0, 0x01, 0x03, 0x01, 0, 0, 0x20, 0x41, 0xF0, 0xE0, 0x01, 0x01, 0x08},
         {{0, 3, 9}, {0, 1, 5}}},
        {"unknown type ends the block",
         {0xF0, 0xE0, 0x01, 0x09, 0x01, 0xF0, 0xE0, 0x01, 0x01, 0x01},
         {{0, 9, 0}}},
        {"garbage after a frame ends the walk",
         {0xF0, 0xE0, 0x01, 0x01, 0x01, 0x55, 0xF0, 0xE0, 0x01, 0x01, 0x01},
         {{0, 1, 5}}},
        {"fewer than five bytes left end the walk",
         {0xF0, 0xE0, 0x01, 0x01, 0x01, 0xF0, 0xE0, 0x01, 0x01},
         {{0, 1, 5}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.block), c.frames) << c.name;
}
