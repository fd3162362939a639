/*
 * Holds the rack's modules and cables and runs the active modules once per block, ordered so that
 * sources run before the modules they feed. Every edit builds a new cable list, order, activity
 * flags and per-module incoming index under editLock, outside the audio lock. It then swaps them
 * in under audioLock, which process holds for the whole block, so a block never sees a half-built
 * list and the old vectors are freed off the audio thread. A module runs only while a cable
 * touches it or it is marked always active or in the rack. process copies or sums each cable's
 * source into its destination input, runs the module, then meters the cables.
 */
#include "engine/ModuleGraph.h"

#include "dsp/CableBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace tulvex
{

// A slot already in 0..5 is kept; any other value is replaced by one derived from the ends, so the
// same ends always give the same colour. Example: source 2:1, destination 3:0 gives 62 + 7 + 39 +
// 0 = 108, and 108 % 6 = 0. The second modulo keeps a negative sum in 0..5.
int cableColourSlot (const Cable& cable) noexcept
{
    if (cable.colourSlot >= 0 && cable.colourSlot <= 5)
        return cable.colourSlot;

    const auto sum = (int64_t) cable.srcModule * 31 + (int64_t) cable.srcPort * 7 + (int64_t) cable.dstModule * 13
                     + (int64_t) cable.dstPort;
    return (int) (((sum % 6) + 6) % 6);
}

ModuleGraph::~ModuleGraph()
{
    // Flags, order and cables go first, then every module through its virtual destructor.
    active.clear();
    inputsStale.clear();
    inRack.clear();
    alwaysActive.clear();
    order.clear();
    activeOrder.clear();
    incoming.clear();
    firstIntoPort.clear();
    cables.clear();
    modules.clear();
}

// The flags are pushed under the audio lock so process never sees the module list and the flag
// vectors at different sizes.
int ModuleGraph::addModule (std::unique_ptr<Module> module)
{
    const juce::ScopedLock edit (editLock);
    {
        const juce::SpinLock::ScopedLockType audio (audioLock);
        modules.push_back (std::move (module));
        alwaysActive.push_back (0);
        inRack.push_back (0);
        active.push_back (1);
        inputsStale.push_back (1);
    }
    // Rebuilding from the unchanged list recomputes order, activity and incoming for the new
    // count. A module added with no cable ends inactive and gives its rate buffers back. editLock
    // is a re-entrant CriticalSection, so setCables can take it again.
    setCables (cables);
    return (int) modules.size() - 1;
}

// Only sets the flag; the setCables rebuild is what makes the module active.
void ModuleGraph::setAlwaysActive (int index)
{
    const juce::ScopedLock edit (editLock);
    if (! juce::isPositiveAndBelow (index, (int) modules.size()))
    {
        jassertfalse;
        return;
    }
    alwaysActive[(size_t) index] = 1;
    setCables (cables);
}

// Replaces the whole rack set: earlier flags are cleared, out-of-range indices are skipped and
// repeated ones set the same flag.
void ModuleGraph::setInRack (const std::vector<int>& indices)
{
    const juce::ScopedLock edit (editLock);
    std::fill (inRack.begin(), inRack.end(), (char) 0);
    for (auto index : indices)
        if (juce::isPositiveAndBelow (index, (int) modules.size()))
            inRack[(size_t) index] = 1;
    setCables (cables);
}

// Both module indices and both port indices must be in range. An audio port connects only to an
// audio port; every other kind counts as one class, so for instance a gate output may feed any
// non-audio input.
bool ModuleGraph::isValidCable (const Cable& c) const
{
    const auto count = (int) modules.size();
    if (! juce::isPositiveAndBelow (c.srcModule, count) || ! juce::isPositiveAndBelow (c.dstModule, count))
        return false;

    const auto& source = *modules[(size_t) c.srcModule];
    const auto& dest = *modules[(size_t) c.dstModule];
    if (! juce::isPositiveAndBelow (c.srcPort, (int) source.outputs.size())
        || ! juce::isPositiveAndBelow (c.dstPort, (int) dest.inputs.size()))
        return false;

    const auto sourceIsAudio = source.outputs[(size_t) c.srcPort].kind == PortKind::audio;
    const auto destIsAudio = dest.inputs[(size_t) c.dstPort].kind == PortKind::audio;
    return sourceIsAudio == destIsAudio;
}

bool ModuleGraph::addCable (Cable c)
{
    if (! isValidCable (c))
        return false;

    const juce::ScopedLock edit (editLock);
    // Edits a copy; the live list changes only in the swap inside setCables.
    auto list = cables;
    // A cable whose ends match an existing one is refused, whatever its colour.
    for (const auto& existing : list)
        if (existing.sameEnds (c))
            return false;

    // The unsigned cast sends every negative slot, as well as those above 5, to the colour derived
    // from the ends.
    if ((uint32_t) c.colourSlot > 5u)
        c.colourSlot = cableColourSlot ({ c.srcModule, c.srcPort, c.dstModule, c.dstPort, -1 });

    list.push_back (c);
    setCables (std::move (list));
    return true;
}

bool ModuleGraph::removeCable (const Cable& c)
{
    const juce::ScopedLock edit (editLock);
    auto list = cables;
    const auto found = std::find_if (list.begin(), list.end(), [&] (const Cable& x) { return x.sameEnds (c); });
    if (found == list.end())
        return false;

    list.erase (found);
    setCables (std::move (list));
    return true;
}

bool ModuleGraph::replaceCable (const Cable& oldCable, const Cable& newCable)
{
    if (! isValidCable (newCable))
        return false;

    const juce::ScopedLock edit (editLock);
    auto list = cables;
    const auto found = std::find_if (list.begin(), list.end(), [&] (const Cable& x) { return x.sameEnds (oldCable); });
    if (found == list.end())
        return false;

    // Moving a cable onto its own ends succeeds without a rebuild.
    if (newCable.sameEnds (oldCable))
        return true;

    for (const auto& existing : list)
        if (existing.sameEnds (newCable))
            return false;

    // The moved cable keeps the old cable's colour and ignores newCable's slot.
    const auto colour = cableColourSlot (*found);
    *found = { newCable.srcModule, newCable.srcPort, newCable.dstModule, newCable.dstPort, colour };
    setCables (std::move (list));
    return true;
}

void ModuleGraph::clearCables()
{
    const juce::ScopedLock edit (editLock);
    setCables ({});
}

// Every cable must already be valid: its indices are used unchecked below.
void ModuleGraph::setCables (std::vector<Cable> newCables)
{
    const juce::ScopedLock edit (editLock);
    const auto count = modules.size();

    // The order covers every module, active or not.
    auto newOrder = computeOrder (newCables);

    std::vector<char> newActive (count, 0);
    std::vector<std::vector<int>> newIncoming (count);
    std::vector<std::vector<char>> newFirst (count);
    // For each destination module this collects the indices of its cables and whether each is the
    // first one into its port. The first overwrites the input each block and the rest add to it.
    // Example: cables 0 and 2 both into port 1 of module 4 give incoming[4] = {0, 2} and a first
    // list of {1, 0}.
    for (size_t i = 0; i < newCables.size(); ++i)
    {
        const auto& c = newCables[i];
        newActive[(size_t) c.srcModule] = 1;
        newActive[(size_t) c.dstModule] = 1;

        auto& into = newIncoming[(size_t) c.dstModule];
        const bool portSeen = std::any_of (
            into.begin(), into.end(), [&] (int earlier) { return newCables[(size_t) earlier].dstPort == c.dstPort; });
        into.push_back ((int) i);
        newFirst[(size_t) c.dstModule].push_back (portSeen ? 0 : 1);
    }
    for (size_t m = 0; m < count; ++m)
        if (alwaysActive[m] != 0 || inRack[m] != 0)
            newActive[m] = 1;

    // process walks only this filtered order.
    std::vector<int> newActiveOrder;
    newActiveOrder.reserve (count);
    for (auto m : newOrder)
        if (newActive[(size_t) m] != 0)
            newActiveOrder.push_back (m);

    // A module about to run gets its rate buffers now: it is still inactive, so the audio thread
    // cannot touch it until the swap below.
    for (size_t m = 0; m < count; ++m)
        if (newActive[m] != 0)
            modules[m]->holdRateBuffers (true);

    // Outputs that gain their first reader with this list.
    std::vector<Cable> newlyRead;
    for (const auto& c : newCables)
    {
        const auto sameSource = [&c] (const Cable& x) { return x.srcModule == c.srcModule && x.srcPort == c.srcPort; };
        // Checks against the list still live and against outputs already collected, so an output
        // gaining two readers at once is listed once.
        if (std::none_of (cables.begin(), cables.end(), sameSource)
            && std::none_of (newlyRead.begin(), newlyRead.end(), sameSource))
            newlyRead.push_back (c);
    }

    {
        const juce::SpinLock::ScopedLockType audio (audioLock);

        // A module leaving the graph has its outputs zeroed while the audio thread is held off, so
        // its last block does not stay in them.
        for (size_t m = 0; m < count && m < active.size(); ++m)
            if (active[m] != 0 && newActive[m] == 0)
                for (auto& port : modules[m]->outputs)
                    std::fill (port.buffer.begin(), port.buffer.end(), 0.0f);

        markPatchedPorts (newCables, newlyRead);
        std::swap (cables, newCables);
        std::swap (order, newOrder);
        std::swap (activeOrder, newActiveOrder);
        std::swap (active, newActive);
        std::swap (incoming, newIncoming);
        std::swap (firstIntoPort, newFirst);
        // Every module's inputs are zeroed once by its next process. Without this, an input whose
        // cable was removed would keep its last block, because process only writes inputs that
        // have cables.
        std::fill (inputsStale.begin(), inputsStale.end(), (char) 1);
    }
    // A module that stopped running gives its rate buffers back: the audio lock was taken for the
    // swap, so no pass that still saw it active is running, and later passes skip it. editLock
    // keeps prepare from sizing them meanwhile.
    for (size_t m = 0; m < count; ++m)
        if (active[m] == 0)
            modules[m]->holdRateBuffers (false);

    // The previous list, order, flags and index are freed here, outside the audio lock.
}

// Runs under the audio lock from setCables. The patched flags are rebuilt from scratch for the
// list about to go live, so a removed cable leaves no stale flag.
void ModuleGraph::markPatchedPorts (const std::vector<Cable>& list, const std::vector<Cable>& newlyRead) noexcept
{
    for (auto& module : modules)
    {
        for (auto& port : module->inputs)
            port.patched = false;
        for (auto& port : module->outputs)
            port.patched = false;
    }

    for (const auto& c : list)
    {
        modules[(size_t) c.dstModule]->inputs[(size_t) c.dstPort].patched = true;
        modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort].patched = true;
    }

    // A module may leave an output nobody reads unwritten: a new reader starts from silence,
    // never from a block long gone.
    for (const auto& c : newlyRead)
    {
        auto& buffer = modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort].buffer;
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    }
}

// Loads a whole list. Invalid cables and repeats of the same four ends are dropped; the first copy
// is kept. Returns how many were kept.
int ModuleGraph::replaceCables (const std::vector<Cable>& list)
{
    std::vector<Cable> accepted;
    accepted.reserve (list.size());
    std::set<std::array<int32_t, 4>> seen;

    for (auto c : list)
    {
        if (! isValidCable (c) || ! seen.insert ({ c.srcModule, c.srcPort, c.dstModule, c.dstPort }).second)
            continue;

        // Keeps a slot in 0..5 and derives any other from the ends.
        c.colourSlot = cableColourSlot (c);
        accepted.push_back (c);
    }

    const auto count = (int) accepted.size();
    const juce::ScopedLock edit (editLock);
    setCables (std::move (accepted));
    return count;
}

std::vector<Cable> ModuleGraph::getCables() const
{
    const juce::ScopedLock edit (editLock);
    return cables;
}

std::vector<int> ModuleGraph::getOrder() const
{
    const juce::ScopedLock edit (editLock);
    return order;
}

std::vector<int> ModuleGraph::computeOrder (const std::vector<Cable>& list) const
{
    const auto count = (int) modules.size();
    std::vector<int> inDegree ((size_t) count, 0);
    std::vector<std::vector<int>> outgoing ((size_t) count);

    for (const auto& c : list)
    {
        // A cable from a module to itself never holds back its own module; it reads that module's
        // output from the previous block.
        if (c.srcModule == c.dstModule)
            continue;
        ++inDegree[(size_t) c.dstModule];
        outgoing[(size_t) c.srcModule].push_back (c.dstModule);
    }

    std::vector<int> result;
    result.reserve ((size_t) count);
    std::vector<char> placed ((size_t) count, 0);

    // Ascending passes: a module freed by a lower index joins the same pass, one freed by a
    // higher index waits for the next. What no pass places lies on or behind a cycle.
    for (bool placedAny = true; placedAny && (int) result.size() < count;)
    {
        // Example: three modules and one cable 2 -> 0. The first pass skips 0 and places 1 and 2,
        // which frees 0; the second pass places 0, giving the order 1, 2, 0.
        placedAny = false;
        for (int i = 0; i < count; ++i)
        {
            if (placed[(size_t) i] != 0 || inDegree[(size_t) i] != 0)
                continue;

            placed[(size_t) i] = 1;
            placedAny = true;
            result.push_back (i);
            for (auto dst : outgoing[(size_t) i])
                --inDegree[(size_t) dst];
        }
    }

    // Modules left on or behind a cycle are appended in index order, so each module appears once.
    // A cable whose source comes later in the order reads the previous block.
    for (int i = 0; i < count; ++i)
        if (placed[(size_t) i] == 0)
            result.push_back (i);

    return result;
}

// The rate and size are kept for resetIdleModules. Every module, active or not, is prepared under
// the audio lock, so no block runs while its buffers are being resized.
void ModuleGraph::prepare (double sampleRate, int maxBlockSize)
{
    const juce::ScopedLock edit (editLock);
    preparedSampleRate = sampleRate;
    preparedBlockSize = maxBlockSize;

    const juce::SpinLock::ScopedLockType audio (audioLock);
    for (auto& module : modules)
    {
        module->prepare (sampleRate, maxBlockSize);
        preparesUnderAudioLock.fetch_add (1);
    }
}

// Re-prepares only the inactive modules, clearing their state, and returns how many it did.
// Returns 0 before the first prepare. process walks only active modules, so this runs without the
// audio lock.
int ModuleGraph::resetIdleModules()
{
    const juce::ScopedLock edit (editLock);
    if (preparedSampleRate <= 0.0)
        return 0;

    int count = 0;
    for (size_t i = 0; i < modules.size(); ++i)
    {
        if (active[i] != 0)
            continue;

        modules[i]->prepare (preparedSampleRate, preparedBlockSize);
        ++count;
    }
    return count;
}

// The lookups below check the range: out of range gives nullptr or false.
Module* ModuleGraph::getModule (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) modules.size()) ? modules[(size_t) index].get() : nullptr;
}

bool ModuleGraph::isActive (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) active.size()) && active[(size_t) index] != 0;
}

bool ModuleGraph::isAlwaysActive (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) alwaysActive.size()) && alwaysActive[(size_t) index] != 0;
}

bool ModuleGraph::isInRack (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) inRack.size()) && inRack[(size_t) index] != 0;
}

void ModuleGraph::process (int numSamples) noexcept
{
    const juce::SpinLock::ScopedLockType audio (audioLock);
    // A negative count runs every module with 0 samples.
    const auto n = juce::jmax (0, numSamples);

    for (auto m : activeOrder)
    {
        auto& module = *modules[(size_t) m];
        const auto& into = incoming[(size_t) m];

        // After an edit every input starts from 0 once; from then on an input without a cable
        // stays 0 and one with cables is overwritten by its first cable each block.
        auto& stale = inputsStale[(size_t) m];
        if (stale != 0)
        {
            for (auto& port : module.inputs)
                std::fill (port.buffer.begin(), port.buffer.end(), 0.0f);
            stale = 0;
        }

        // True only when no cable enters any input of the module.
        module.inputsSilent = into.empty();

        const auto& first = firstIntoPort[(size_t) m];
        for (size_t i = 0; i < into.size(); ++i)
        {
            const auto& c = cables[(size_t) into[i]];
            const auto& source = modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort].buffer;
            auto& dest = module.inputs[(size_t) c.dstPort].buffer;
            // Bounded by both buffers and the block, so a buffer shorter than n is never overrun.
            const auto k = juce::jmin ((int) source.size(), (int) dest.size(), n);

            if (first[i] != 0)
            {
                dsp::copyFinite (dest.data(), source.data(), k);
                std::fill (dest.begin() + k, dest.end(), 0.0f); // nothing stale past the block either
            }
            else
            {
                // Later cables into the same port add to what the first one wrote.
                dsp::addFinite (dest.data(), source.data(), k);
            }
        }

        module.process (n);
    }

    // Without a reader, only each source's last sample is kept, so metering that starts later has
    // a previous sample to measure from.
    if (n > 0)
    {
        if (hasMeterReader())
            measureCables (n);
        else
            trackLastSourceSamples (n);
    }
}

// Covers only the first maxMeteredCables entries of the list, by index.
void ModuleGraph::trackLastSourceSamples (int n) noexcept
{
    const auto count = juce::jmin ((int) cables.size(), maxMeteredCables);
    for (int i = 0; i < count; ++i)
    {
        const auto& c = cables[(size_t) i];
        const auto& s = modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort].buffer;
        const auto r = juce::jmin ((int) s.size(), n);
        if (r > 0)
            previousSourceSample[(size_t) i] = s[(size_t) r - 1];
    }
}

// Each value is stored with relaxed ordering, so a reader on another thread gets each one on its
// own and not as a consistent set.
void ModuleGraph::measureCables (int n) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto count = juce::jmin ((int) cables.size(), maxMeteredCables);

    for (int i = 0; i < count; ++i)
    {
        const auto& c = cables[(size_t) i];
        const auto& sourcePort = modules[(size_t) c.srcModule]->outputs[(size_t) c.srcPort];
        const auto& s = sourcePort.buffer;
        const auto r = juce::jmin ((int) s.size(), n);
        if (r <= 0)
            continue;

        auto& meter = meters[(size_t) i];
        const auto measured = dsp::measureBlock (s.data(), r, previousSourceSample[(size_t) i]);
        const auto p = measured.last;

        previousSourceSample[(size_t) i] = p;
        meter.sourceLast.store (p, relaxed);
        meter.sourcePeak.store (measured.peak, relaxed);

        const auto& d = modules[(size_t) c.dstModule]->inputs[(size_t) c.dstPort].buffer;
        const auto q = juce::jmin ((int) d.size(), n);
        meter.destPeak.store (dsp::peakOf (d.data(), q), relaxed);
        meter.destLast.store (q > 0 ? d[(size_t) q - 1] : 0.0f, relaxed);

        for (int j = 0; j < CableMeter::snapshotPoints; ++j)
        {
            // Picks evenly spaced destination samples; with q = 0 every point stores 0.
            const auto destIndex = juce::jmin ((int) ((int64_t) j * q / CableMeter::snapshotPoints), q - 1);
            meter.destSnapshot[(size_t) j].store (q > 0 ? d[(size_t) destIndex] : 0.0f, relaxed);
        }

        // Movement relative to size, scaled by 1.5 and clamped to 0..1. The small addend keeps a
        // silent block from dividing by zero.
        meter.roughness.store (juce::jlimit (0.0f, 1.0f, measured.movement * 1.5f / (measured.size + 0.000001f)),
                               relaxed);

        // Crossings are added only for gate sources, and the count only grows.
        if (measured.crossings > 0 && sourcePort.kind == PortKind::gate)
            meter.gateEdges.fetch_add (measured.crossings, relaxed);

        // The step is r / 64 samples. With r = 512, point j reads sample 8 * j, clamped to r - 1.
        const auto step = (float) r * 0.015625f;
        for (int j = 0; j < CableMeter::snapshotPoints; ++j)
        {
            const auto sourceIndex = juce::jmin ((int) ((float) j * step), r - 1);
            meter.sourceSnapshot[(size_t) j].store (s[(size_t) sourceIndex], relaxed);
        }
    }
}

} // namespace tulvex
