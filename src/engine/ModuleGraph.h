#pragma once

#include "engine/Cable.h"
#include "engine/CableMeter.h"
#include "engine/Module.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <vector>

namespace tulvex
{

// The rack's engine: owns every module of the pool, the cable list, the processing order and the
// activity flags. Edits run on the message thread (or a scratch processor's own thread), are
// prepared under editLock and swapped in under audioLock; process() holds audioLock for a whole
// pass, so the audio thread waits at most for one swap.
class ModuleGraph
{
public:
    static constexpr int maxMeteredCables = 192;

    ModuleGraph() = default;
    ~ModuleGraph();

    // Appends a module and returns its pool index. Only the processor constructor adds modules.
    int addModule (std::unique_ptr<Module> module);

    void setAlwaysActive (int index);
    void setInRack (const std::vector<int>& indices);

    bool isValidCable (const Cable& cable) const;
    bool addCable (Cable cable);
    bool removeCable (const Cable& cable);
    bool replaceCable (const Cable& oldCable, const Cable& newCable);
    void clearCables();

    // Installs a complete list without validating it. Callers hold editLock across the
    // read-modify-install sequence and pass only cables isValidCable accepts.
    void setCables (std::vector<Cable> newCables);

    // Installs a whole list from outside in one swap: cables isValidCable refuses and repeats of
    // the same ends are skipped, colours outside 0..5 take the automatic slot. Returns how many
    // cables were installed. The audio thread sees the old list or the new one, never a part.
    int replaceCables (const std::vector<Cable>& list);

    // A copy of the cable list, taken under editLock (every writer holds it).
    std::vector<Cable> getCables() const;

    std::vector<int> computeOrder (const std::vector<Cable>& list) const;

    // Prepares every module in pool order under editLock and audioLock; the host is not
    // processing then. Remembers the rate and size for resetIdleModules. Only active modules hold
    // rate buffers (delay lines, reverbs): edits give them to a module just before it becomes
    // active and take them back once it stops, so the pool's idle modules cost no such memory.
    void prepare (double sampleRate, int maxBlockSize);

    // Re-prepares every module that is not active, under editLock only: the audio thread never
    // touches an inactive module, and editLock keeps edits (and prepare) from running meanwhile.
    // Does nothing before the first prepare. Returns how many modules were reset.
    int resetIdleModules();

    // Module prepares done while holding audioLock, since construction (only prepare does them).
    // Edits made while audio runs must leave this unchanged.
    int64_t getPreparesUnderAudioLock() const noexcept { return preparesUnderAudioLock.load(); }

    // Audio thread: one engine pass of numSamples.
    void process (int numSamples) noexcept;

    int getNumModules() const noexcept { return (int) modules.size(); }
    Module* getModule (int index) const noexcept;
    bool isActive (int index) const noexcept;
    bool isAlwaysActive (int index) const noexcept;
    bool isInRack (int index) const noexcept;

    const CableMeter& getMeter (int position) const noexcept { return meters[(size_t) position]; }

    // The meters are measured only while at least one reader is registered (an editor showing,
    // or anything else that reads them); otherwise the pass leaves them as they stood. Any
    // thread; the pass after a registration measures every field.
    void addMeterReader() noexcept { meterReaders.fetch_add (1); }
    void removeMeterReader() noexcept { meterReaders.fetch_sub (1); }
    bool hasMeterReader() const noexcept { return meterReaders.load (std::memory_order_relaxed) > 0; }
    std::vector<int> getOrder() const;

    juce::CriticalSection editLock; // recursive; held by every edit from reading to installing
    juce::SpinLock audioLock;       // held by process(), prepare() and the swap of an edit

private:
    void measureCables (int numSamples) noexcept;
    // With no reader: only each position's last source sample, so the first measured block
    // counts crossings and movement from the true previous sample.
    void trackLastSourceSamples (int numSamples) noexcept;
    // Under audioLock: every port's `patched` flag for the list, and the outputs in newlyRead
    // (sources of cables no earlier cable read) zeroed.
    void markPatchedPorts (const std::vector<Cable>& list, const std::vector<Cable>& newlyRead) noexcept;

    std::array<CableMeter, maxMeteredCables> meters;
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<Cable> cables;
    std::vector<int> order;
    std::vector<int> activeOrder; // `order` without the inactive modules: what a pass runs
    std::vector<char> alwaysActive, inRack, active;
    // For each module, the positions in `cables` of the cables that end at it: built with the
    // list on the edit side so the audio thread never searches the whole list per module.
    std::vector<std::vector<int>> incoming;
    // Parallel to `incoming`: 1 for the first cable of the list into its input port, which
    // overwrites the port's block; later cables into the same port add to it.
    std::vector<std::vector<char>> firstIntoPort;
    std::array<float, maxMeteredCables> previousSourceSample {};
    // 1 while a module's inputs may hold data of a cable that is gone: set for every module by
    // an edit, cleared by the audio thread once it has zeroed them. Otherwise inputs without a
    // cable hold 0 and are never touched, so an unpatched input costs nothing per block.
    std::vector<char> inputsStale;

    double preparedSampleRate = 0.0; // under editLock; 0 until the first prepare
    int preparedBlockSize = 0;       // under editLock
    std::atomic<int64_t> preparesUnderAudioLock { 0 };
    std::atomic<int> meterReaders { 0 };
};

} // namespace tulvex
