#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// What the graph measures for one metered cable position, once per block on the audio thread.
// The editor reads these without a lock, so every field is a relaxed atomic; a reader may mix
// values of two consecutive blocks, which a display tolerates.
struct CableMeter
{
    static constexpr int snapshotPoints = 64;

    std::atomic<float> sourcePeak { 0.0f };
    std::atomic<float> sourceLast { 0.0f };
    std::atomic<float> destPeak { 0.0f };
    std::atomic<float> destLast { 0.0f };
    std::atomic<float> roughness { 0.0f }; // 0..1: movement relative to size
    std::atomic<int32_t> gateEdges { 0 };  // rising crossings through 5 V; grows, wraps
    std::array<std::atomic<float>, snapshotPoints> sourceSnapshot {};
    std::array<std::atomic<float>, snapshotPoints> destSnapshot {};
};

} // namespace tulvex
