// The instrument-side helpers of the codec, read back by the host's own
// decoders: what the simulator sends is what the station understands.
#include "core/link/Protocol.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Copies an encoder's bytes into a vector, so that results of different container types compare
// with one literal form.
template <typename C> Bytes B(const C& c) {
    return Bytes(c.begin(), c.end());
}

HostCommand parse(const Bytes& b) {
    return parseHostCommand(b.data(), b.size());
}
} // namespace

TEST(SimCodec, ParsesEveryHostCommandAndWaitsForTheRest) {
    struct Case {
        Bytes bytes;
        HostCommand::Kind kind;
        // The meaning depends on the kind: for a whole command it is the bytes to consume, for
        // Unknown the one byte to skip. For Incomplete it is the full length once the opening
        // bytes tell it, and 0 before that: FF FE could still become a start of 6 bytes or a stop
        // of 4.
        int length;
    } cases[] = {
        {B(encodePresenceQuery()), HostCommand::PresenceQuery, 4},
        {B(encodePresenceConfirm()), HostCommand::PresenceConfirm, 4},
        {B(encodeStartRun(3, 2, 5)), HostCommand::StartRun, 6},
        {B(encodeStopRun(4)), HostCommand::StopRun, 4},
        // Prefixes of a command wait for more bytes.
        {{}, HostCommand::Incomplete, 0},
        {{0xFF}, HostCommand::Incomplete, 0},
        {{0xFF, 0xF0, 0x01}, HostCommand::Incomplete, 4},
        {{0xFF, 0xFE}, HostCommand::Incomplete, 0},
        {{0xFF, 0xFE, 0x02, 0x03, 0x02}, HostCommand::Incomplete, 6},
        {{0xFF, 0xFE, 0x03}, HostCommand::Incomplete, 4},
        // Anything else is skipped one byte at a time.
        {{0x55, 0xFF, 0xF0, 0x01, 0x00}, HostCommand::Unknown, 1},
        {{0xFF, 0xF0, 0x02, 0x00}, HostCommand::Unknown, 1},
        {{0xFF, 0xFE, 0x09, 0x00}, HostCommand::Unknown, 1},
        {{0xFF, 0xFF, 0xF0, 0x01}, HostCommand::Unknown, 1},
        {{0xF0, 0xE0, 0x01, 0x01, 0x01}, HostCommand::Unknown, 1},
    };
    for (const Case& c : cases) {
        // Names the row's bytes in a failure, which the line number alone would not do inside a
        // loop.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const HostCommand command = parse(c.bytes);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.length, c.length);
    }
    // The seventh byte already belongs to the next command, so the length must stay 6. After FF FE
    // 02 come the unit, the warmups and the measures: 06, 01, 03.
    const HostCommand start = parse({0xFF, 0xFE, 0x02, 0x06, 0x01, 0x03, 0xFF});
    EXPECT_EQ(start.kind, HostCommand::StartRun);
    EXPECT_EQ(start.length, 6);
    EXPECT_EQ(start.unit, 6);
    EXPECT_EQ(start.warmups, 1);
    EXPECT_EQ(start.measures, 3);
    EXPECT_EQ(parse(B(encodeStopRun(5))).unit, 5);
}

TEST(SimCodec, InstrumentFramesReadBackByTheHost) {
    // After FF F0 comes one byte per unit, with the number counted from 1 in the low half and 0x10
    // added for an absent unit. Units 3 and 6 are absent here, hence 0x13 and 0x16.
    const Bytes list = B(encodePresenceList({true, true, false, true, true, false}));
    EXPECT_EQ(list, (Bytes{0xFF, 0xF0, 0x01, 0x02, 0x13, 0x04, 0x05, 0x16}));
    EXPECT_EQ(classifyBlock(list.data(), list.size()), BlockKind::PresenceList);
    for (int i = 0; i < Wire::kUnitCount; ++i) {
        // Offset 2 steps over the FF F0 header. The decoded slot counts from 0, so 0x13 gives slot
        // 2, not present.
        const PresenceEntry entry = decodePresenceByte(list[std::size_t(2 + i)]);
        EXPECT_EQ(entry.slot, i);
        EXPECT_EQ(entry.present, i != 2 && i != 5);
    }

    const Bytes ack = B(encodeStartAck(3));
    // These four bytes also begin a start command, which has six; it is the host-side
    // classifyBlock that takes them for an acknowledgement.
    EXPECT_EQ(ack, (Bytes{0xFF, 0xFE, 0x02, 0x03}));
    EXPECT_EQ(classifyBlock(ack.data(), ack.size()), BlockKind::StartAck);

    // The worked examples of the frame layouts.
    EXPECT_EQ(B(encodeStatusFrame(1, 0x01)), (Bytes{0xF0, 0xE0, 0x01, 0x01, 0x01}));
    // The time is a 32-bit float with its low byte first: 10.0 is 0x41200000 and goes out as 00 00
    // 20 41.
    EXPECT_EQ(B(encodeTimeFrame(2, Wire::kTypeMeasureTime, 10.0f)),
              (Bytes{0xF0, 0xE0, 0x02, 0x02, 0x00, 0x00, 0x20, 0x41}));
    EXPECT_EQ(B(encodeTimeFrame(2, Wire::kTypeWarmupTime, 25.5f)),
              (Bytes{0xF0, 0xE0, 0x02, 0x04, 0x00, 0x00, 0xCC, 0x41}));

    const Bytes result = encodeResultFrame(4, 2, {138.25f, 137.5f});
    EXPECT_EQ(result, (Bytes{0xF0, 0xE0, 0x04, 0x03, 0x02, 0x00, 0x40, 0x0A, 0x43, 0x00, 0x80, 0x09,
                             0x43}));
    // Five bytes come before the values, the last of them the count, then four for each value: 5 +
    // 2 * 4 = 13. The second value therefore starts at offset 5 + 4 = 9.
    const FrameSize size = unitFrameLength(result.data(), result.size());
    EXPECT_EQ(size.kind, FrameSize::Complete);
    EXPECT_EQ(size.length, 13);
    EXPECT_EQ(decodeTime(result.data() + 9), 137.5f);

    // A forced count stays what it was told, whatever follows.
    const Bytes bad = encodeResultFrame(4, 6, std::vector<float>(6, 1.0f));
    // All 5 + 6 * 4 = 29 bytes are there, so the refusal below comes from the count of 6 and not
    // from a short frame.
    EXPECT_EQ(bad.size(), 29u);
    EXPECT_EQ(unitFrameLength(bad.data(), bad.size()).kind, FrameSize::BadCount);
}
