// Any block the line can deliver goes through the host's parsing without a
// crash, an overread or undefined behaviour, and every walk makes progress
// within the block.
#include "core/link/Protocol.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > Wire::kMaxBlock)
        return 0;
    // The cases below read at fixed offsets without a length check of their own, so StartAck must
    // be given only to blocks of at least four bytes.
    switch (classifyBlock(data, size)) {
    case BlockKind::PresenceList:
        for (std::size_t i = 2; i < size; ++i)
            (void)decodePresenceByte(data[i]);
        break;
    case BlockKind::StartAck:
        (void)unitIndexFromWire(data[3]);
        break;
    case BlockKind::UnitFrames: {
        std::size_t walked = 0;
        walkUnitFrames(data, size, [&](const std::uint8_t* f, std::size_t left) {
            // The walker must shrink left by exactly what it advances f, so their sum stays the
            // end of the block.
            if (f < data || f + left != data + size)
                std::abort();
            const FrameSize frame = unitFrameLength(f, left);
            (void)unitIndexFromWire(f[2]);
            if (frame.kind != FrameSize::Complete)
                return 0;
            // Five bytes is the least that covers f[4], read below as a status or a count. A count
            // of 2 decodes times at f + 5 and f + 9, so the reported length must cover those too.
            if (frame.length < 5 || std::size_t(frame.length) > left)
                std::abort();
            if (frame.type == Wire::kTypeStatus)
                (void)decodeStatusByte(f[4]);
            else if (frame.type == Wire::kTypeResult)
                for (int i = 0; i < f[4]; ++i)
                    (void)decodeTime(f + 5 + 4 * i);
            else
                (void)decodeTime(f + 4);
            walked += std::size_t(frame.length);
            return frame.length;
        });
        if (walked > size)
            std::abort();
        break;
    }
    case BlockKind::Ignored:
        break;
    }
    return 0;
}
