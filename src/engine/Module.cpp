/*
 * Shared module plumbing: sizing port buffers on prepare, holding or releasing rate buffers, and
 * zeroing outputs each block.
 */
#include "engine/Module.h"

namespace tulvex
{

void Module::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    prepared = true;
    // A negative block size leaves every buffer empty.
    const auto size = (size_t) juce::jmax (0, maxBlockSize);

    for (auto* ports : { &inputs, &outputs })
        for (auto& port : *ports)
            port.buffer.assign (size, 0.0f);
}

void Module::holdRateBuffers (bool shouldHold)
{
    if (shouldHold == rateBuffersHeld)
        return;

    rateBuffersHeld = shouldHold;
    // Before the first prepare there is no rate to size for.
    if (prepared)
        sizeRateBuffers();
}

void Module::clearOutputs (int numSamples) noexcept
{
    // The count is clamped to each buffer, so it never writes past the end.
    for (auto& port : outputs)
        std::fill_n (port.buffer.begin(), juce::jlimit (0, (int) port.buffer.size(), numSamples), 0.0f);
}

} // namespace tulvex
