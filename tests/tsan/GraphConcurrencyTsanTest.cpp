#include "engine/CableMeterReader.h"
#include "engine/ModuleGraph.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

namespace tulvex
{
namespace
{

// Sources 0..4 play 2^i volts on both of their outputs; the sink (5) takes output 0 of the
// sources on input 0 and output 1 on input 1, so each input holds the bit mask of the sources
// patched to it. Modules 6..9 are bystanders whose cables and rack flags change the order and
// the activity without touching the sink.
constexpr int numSources = 5;
constexpr int sinkIndex = numSources;
constexpr int numBystanders = 4;
constexpr int blockSize = 64;
constexpr int editRounds = 3000;

using Masks = std::pair<int, int>;

class Source : public Module
{
public:
    explicit Source (int bit) : Module ("source"), level ((float) (1 << bit))
    {
        addOutput ("a", PortKind::cv);
        addOutput ("b", PortKind::cv);
    }

    void process (int n) override
    {
        for (auto& port : outputs)
            std::fill (port.buffer.begin(), port.buffer.begin() + n, level);
    }

    const float level;
};

// Holds a 10 ms echo ring sized by the rate, as a delay line does: the graph gives it the ring
// when it starts running and frees it when it stops, while the audio thread processes others.
class Bystander : public Module
{
public:
    Bystander() : Module ("bystander")
    {
        addInput ("in", PortKind::audio);
        addOutput ("out", PortKind::audio);
    }

    void prepare (double newSampleRate, int maxBlockSize) override
    {
        Module::prepare (newSampleRate, maxBlockSize);
        sizeRateBuffers();
    }

    void process (int n) override
    {
        if (echo.empty())
        {
            ++runsWithoutRing; // the graph ran a module whose ring it had not sized
            return;
        }

        for (int k = 0; k < n; ++k)
        {
            const auto x = juce::jlimit (-1.0f, 1.0f, inputs[0].buffer[(size_t) k]);
            outputs[0].buffer[(size_t) k] = (x + echo[position]) * 0.25f + 0.25f;
            echo[position] = x;
            position = (position + 1) % echo.size();
        }
    }

    size_t rateBufferSamples() const noexcept override { return echo.size(); }

    std::vector<float> echo;
    size_t position = 0;
    int64_t runsWithoutRing = 0; // audio thread; read after it has been joined

protected:
    void sizeRateBuffers() override
    {
        if (holdsRateBuffers())
            echo.assign ((size_t) (sampleRate * 0.01), 0.0f);
        else
            std::vector<float>().swap (echo);
        position = 0;
    }
};

// Audio thread only. Records each change of the masks it sees; everything is read by the test
// after the audio thread has been joined.
class Sink : public Module
{
public:
    Sink() : Module ("sink")
    {
        addInput ("a", PortKind::cv);
        addInput ("b", PortKind::cv);
        seen.resize (8 * editRounds);
    }

    void process (int n) override
    {
        ++calls;
        if (n <= 0)
            return;

        Masks now { -1, -1 };
        for (int side = 0; side < 2; ++side)
        {
            const auto& in = inputs[(size_t) side].buffer;
            const auto first = in[0];
            for (int k = 1; k < n; ++k)
                if (in[(size_t) k] != first)
                    ++tornBlocks;

            const auto mask = (int) first;
            if ((float) mask != first || mask < 0 || mask >= (1 << numSources))
                ++invalidValues;
            (side == 0 ? now.first : now.second) = mask;
        }

        if (numSeen == 0 || seen[(size_t) numSeen - 1] != now)
        {
            if (numSeen < seen.size())
                seen[numSeen++] = now;
            else
                ++overflows;
        }
    }

    std::vector<Masks> seen;
    size_t numSeen = 0;
    int64_t calls = 0, tornBlocks = 0, invalidValues = 0, overflows = 0;
};

Cable toSink (int source, int side)
{
    return { source, side, sinkIndex, side, -1 };
}

// True when `observed` can be read off `installed` in order, each state held for any number of
// blocks: the audio thread never saw a list that was not installed, nor an older one after a
// newer one.
bool isOrderedSubsequence (const std::vector<Masks>& observed, const std::vector<Masks>& installed)
{
    size_t position = 0;
    for (const auto& state : observed)
    {
        while (position < installed.size() && installed[position] != state)
            ++position;
        if (position == installed.size())
            return false;
    }
    return true;
}

TEST (GraphConcurrency, EditsWhileProcessingNeverShowATornList)
{
    ModuleGraph graph;
    for (int i = 0; i < numSources; ++i)
        graph.addModule (std::make_unique<Source> (i));
    auto sinkModule = std::make_unique<Sink>();
    auto& sink = *sinkModule;
    graph.addModule (std::move (sinkModule));
    std::vector<Bystander*> bystanders;
    for (int i = 0; i < numBystanders; ++i)
    {
        auto bystander = std::make_unique<Bystander>();
        bystanders.push_back (bystander.get());
        graph.addModule (std::move (bystander));
    }
    graph.setAlwaysActive (sinkIndex);
    graph.prepare (48000.0, blockSize);

    // The meters are measured while a reader is registered; readers come and go below as
    // editors open and close.
    auto reader = std::make_unique<CableMeterReader> (graph);

    std::atomic<bool> stop { false };
    std::atomic<int64_t> passes { 0 };
    std::thread audio ([&] {
        while (! stop.load (std::memory_order_acquire))
        {
            graph.process (blockSize);
            passes.fetch_add (1, std::memory_order_release);
            // Between passes, as a callback between buffers: an edit waiting for the audio lock
            // on the same core gets it here, however many cores the machine has.
            std::this_thread::yield();
        }
    });

    // The edit thread's own model of the list, changed the same way as the graph's.
    std::vector<Cable> model;
    std::vector<Masks> installed { { 0, 0 } };
    installed.reserve (editRounds + 1);
    Masks masks { 0, 0 };
    int refusedEdits = 0;
    float meterSum = 0.0f;

    const auto find = [&] (const Cable& c) {
        return std::find_if (model.begin(), model.end(), [&] (const Cable& x) { return x.sameEnds (c); });
    };
    const auto maskOf = [&] (int side) -> int& { return side == 0 ? masks.first : masks.second; };

    // Waits until the audio thread has begun a pass after this call and finished it, so that pass
    // saw every edit made before; false when it made no progress for the whole patience.
    const auto awaitFreshPass = [&] {
        const auto target = passes.load (std::memory_order_acquire) + 2;
        return test::waitUntil ([&] { return passes.load (std::memory_order_acquire) >= target; });
    };
    bool audioStalled = false;

    juce::Random random (20240611);
    for (int round = 0; round < editRounds && ! audioStalled; ++round)
    {
        const auto source = random.nextInt (numSources);
        const auto side = random.nextInt (2);
        const auto cable = toSink (source, side);
        const auto patched = find (cable) != model.end();

        switch (random.nextInt (6))
        {
            case 0: // one cable on or off
                if (patched)
                {
                    EXPECT_TRUE (graph.removeCable (cable));
                    model.erase (find (cable));
                    maskOf (side) &= ~(1 << source);
                }
                else
                {
                    EXPECT_TRUE (graph.addCable (cable));
                    model.push_back (cable);
                    model.back().colourSlot = cableColourSlot (cable);
                    maskOf (side) |= 1 << source;
                }
                break;

            case 1: // move a cable to another source on the same input
            {
                const auto target = toSink ((source + 1 + random.nextInt (numSources - 1)) % numSources, side);
                const auto moved = graph.replaceCable (cable, target);
                const auto possible = patched && find (target) == model.end();
                EXPECT_EQ (moved, possible);
                if (possible)
                {
                    const auto it = find (cable);
                    *it = { target.srcModule, target.srcPort, target.dstModule, target.dstPort, it->colourSlot };
                    maskOf (side) = (maskOf (side) & ~(1 << source)) | (1 << target.srcModule);
                }
                else
                {
                    ++refusedEdits;
                }
                break;
            }

            case 2: // both cables of one source in one install
            {
                const juce::ScopedLock edit (graph.editLock);
                auto list = graph.getCables();
                const auto pairPatched =
                    find (toSink (source, 0)) != model.end() && find (toSink (source, 1)) != model.end();
                for (int s = 0; s < 2; ++s)
                {
                    const auto c = toSink (source, s);
                    const auto erase = [&] (std::vector<Cable>& v) {
                        v.erase (std::remove_if (v.begin(), v.end(), [&] (const Cable& x) { return x.sameEnds (c); }),
                                 v.end());
                    };
                    erase (list);
                    erase (model);
                    if (! pairPatched)
                    {
                        auto stored = c;
                        stored.colourSlot = cableColourSlot (c);
                        list.push_back (stored);
                        model.push_back (stored);
                    }
                }
                graph.setCables (list);
                masks.first = pairPatched ? masks.first & ~(1 << source) : masks.first | (1 << source);
                masks.second = pairPatched ? masks.second & ~(1 << source) : masks.second | (1 << source);
                break;
            }

            case 3: // rack flags of bystanders and sources
            {
                std::vector<int> rack;
                for (int m = 0; m < graph.getNumModules(); ++m)
                    if (m != sinkIndex && random.nextBool())
                        rack.push_back (m);
                graph.setInRack (rack);
                break;
            }

            case 4: // bystander cables, loops included
            {
                const Cable c { 6 + random.nextInt (numBystanders), 0, 6 + random.nextInt (numBystanders), 0, 2 };
                if (find (c) != model.end())
                {
                    EXPECT_TRUE (graph.removeCable (c));
                    model.erase (find (c));
                }
                else
                {
                    EXPECT_TRUE (graph.addCable (c));
                    model.push_back (c);
                }
                break;
            }

            default: // the readers the editor runs: a list copy and the meters of its positions
            {
                const auto copy = graph.getCables();
                EXPECT_EQ (copy.size(), model.size());
                for (size_t i = 0; i < copy.size() && i < (size_t) ModuleGraph::maxMeteredCables; ++i)
                {
                    const auto& meter = graph.getMeter ((int) i);
                    meterSum += meter.sourcePeak.load (std::memory_order_relaxed)
                                + meter.destSnapshot[(size_t) round % CableMeter::snapshotPoints].load (
                                    std::memory_order_relaxed)
                                + (float) meter.gateEdges.load (std::memory_order_relaxed);
                }
                if (random.nextInt (4) == 0)
                    reader = reader != nullptr ? nullptr : std::make_unique<CableMeterReader> (graph);
                break;
            }
        }

        if (installed.back() != masks)
            installed.push_back (masks);

        // Every eighth round the audio thread catches up, so it sees many of the states.
        if (round % 8 == 0)
            audioStalled = ! awaitFreshPass();
    }

    // The last state is seen too, then stop.
    audioStalled = audioStalled || ! awaitFreshPass();
    stop.store (true, std::memory_order_release);
    audio.join();
    ASSERT_FALSE (audioStalled) << "the audio thread stopped making passes (" << passes.load() << " made)";

    EXPECT_EQ (sink.tornBlocks, 0);
    EXPECT_EQ (sink.invalidValues, 0);
    EXPECT_EQ (sink.overflows, 0);
    EXPECT_EQ (sink.calls, passes.load());
    EXPECT_GT (passes.load(), editRounds / 8);
    EXPECT_GT (refusedEdits, 0);
    EXPECT_TRUE (std::isfinite (meterSum));

    const std::vector<Masks> observed (sink.seen.begin(), sink.seen.begin() + (std::ptrdiff_t) sink.numSeen);
    EXPECT_GT (observed.size(), (size_t) 50);
    EXPECT_TRUE (isOrderedSubsequence (observed, installed));
    ASSERT_FALSE (observed.empty());
    EXPECT_EQ (observed.back(), masks);

    // The final list is the model's, in the same order, with the order and flags that go with it.
    const auto finalList = graph.getCables();
    ASSERT_EQ (finalList.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i)
    {
        EXPECT_TRUE (finalList[i].sameEnds (model[i])) << i;
        EXPECT_EQ (finalList[i].colourSlot, model[i].colourSlot) << i;
    }
    EXPECT_EQ (graph.getOrder(), graph.computeOrder (finalList));
    for (int m = 0; m < graph.getNumModules(); ++m)
    {
        const auto cabled = std::any_of (model.begin(), model.end(),
                                         [m] (const Cable& c) { return c.srcModule == m || c.dstModule == m; });
        EXPECT_EQ (graph.isActive (m), cabled || graph.isInRack (m) || graph.isAlwaysActive (m)) << m;
        EXPECT_EQ (graph.getModule (m)->holdsRateBuffers(), graph.isActive (m)) << m;
    }

    // Rings came and went with the rack flags and the loops, and none was missing when it ran.
    for (const auto* bystander : bystanders)
    {
        EXPECT_EQ (bystander->runsWithoutRing, 0);
        EXPECT_EQ (bystander->rateBufferSamples(), bystander->holdsRateBuffers() ? (size_t) 480 : (size_t) 0);
    }
}

} // namespace
} // namespace tulvex
