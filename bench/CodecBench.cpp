// How fast the host takes a full 4096-byte block of back-to-back unit frames
// apart: classification plus the frame walk with every frame sized and its
// unit looked up. The line brings 480 bytes a second at 4800 baud; the
// "x_line" counter says how many times faster than that the walk runs.
#include "core/link/Protocol.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {
std::vector<std::uint8_t> blockOfFrames() {
    std::vector<std::uint8_t> block;
    int unit = 1;
    while (block.size() + 17 <= Wire::kMaxBlock) {
        const std::uint8_t n = std::uint8_t(unit);
        const auto t = encodeTime(137.5f);
        switch (unit % 3) {
        case 0:
            block.insert(block.end(), {0xF0, 0xE0, n, 0x01, 0x06});
            break;
        case 1:
            block.insert(block.end(), {0xF0, 0xE0, n, 0x02, t[0], t[1], t[2], t[3]});
            break;
        default:
            block.insert(block.end(), {0xF0, 0xE0, n, 0x03, 0x03});
            for (int i = 0; i < 3; ++i)
                block.insert(block.end(), t.begin(), t.end());
        }
        unit = unit % 6 + 1;
    }
    return block;
}

void BM_ClassifyAndWalk(benchmark::State& state) {
    const auto block = blockOfFrames();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (classifyBlock(block.data(), block.size()) != BlockKind::UnitFrames)
            state.SkipWithError("block not classified as unit frames");
        walkUnitFrames(block.data(), block.size(), [&](const std::uint8_t* f, std::size_t left) {
            const FrameSize size = unitFrameLength(f, left);
            benchmark::DoNotOptimize(unitIndexFromWire(f[2]));
            ++frames;
            return size.kind == FrameSize::Complete ? size.length : 0;
        });
        benchmark::ClobberMemory();
    }
    const auto bytes = std::int64_t(state.iterations()) * std::int64_t(block.size());
    state.SetBytesProcessed(bytes);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x_line"] =
        benchmark::Counter(double(bytes) / 480.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassifyAndWalk);
} // namespace

BENCHMARK_MAIN();
