// What a host reads of each of the built Vantorix.vst3's parameters, through JUCE's own VST3 host,
// after the operations that change parameters from inside the plug-in: the first patch of a new
// instance, a program change the host asks for, and a restore of a state the host had just
// changed; and a validating host's restoration check, parameter by parameter. Every host
// parameter is compared, the plug-in's own and those its wrapper adds.

#include "editor/HostedPlugin.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace tulvex::test;

// A fresh instance of the plug-in in the host, prepared as a host prepares it before playing.
template <typename Base = ::testing::Test>
class HostedInstance : public Base
{
protected:
    void SetUp() override
    {
        ASSERT_NE (host.instance, nullptr) << host.error;
        host.instance->prepareToPlay (48000.0, 512);
    }

    HostedPlugin host;
};

using HostParameterValues = HostedInstance<>;

struct FirstOpenCase
{
    const char* name;
    bool inAHostWindow;
};

void PrintTo (const FirstOpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstEditorOpen : public HostedInstance<::testing::TestWithParam<FirstOpenCase>>
{
};

// From a thread of the host's own (an automation or validation thread): every parameter the host
// may automate, "Program" among them, to a value drawn from `seed`.
void setEveryParameterFromAHostThread (juce::AudioPluginInstance& plugin, int seed)
{
    std::thread ([&plugin, seed] {
        juce::Random random (seed);
        for (auto* parameter : plugin.getParameters())
            if (parameter->isAutomatable())
                parameter->setValue (random.nextFloat());
    }).join();
}

// The editor's first open, as a host probing the plug-in makes it; then, when asked, its view in a
// host window, which stays while the result is kept.
std::unique_ptr<HostWindow> openTheEditor (juce::AudioPluginInstance& plugin, bool inAHostWindow)
{
    openAndCloseEditorWithoutAView (plugin);
    return inAHostWindow ? std::make_unique<HostWindow> (plugin) : nullptr;
}

// Our parameters whose host value is not the one a host state holds.
std::vector<std::string> notAsSaved (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& saved)
{
    const auto expected = savedValues (saved);
    std::vector<std::string> wrong;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* parameter = plugin.getParameters()[(int) i];
        if (std::abs (parameter->getValue() - expected[i]) > 1.0e-6f)
            wrong.push_back ((parameter->getName (64) + ": host " + juce::String (parameter->getValue(), 4) + ", saved "
                              + juce::String (expected[i], 4))
                                 .toStdString());
    }
    return wrong;
}
} // namespace

// The editor's first open makes the instance's first patch. A host that never attaches the view
// (it only probes the editor) and one that shows it in a window both read that patch.
TEST_P (FirstEditorOpen, LeavesTheHostReadingThePatchItMade)
{
    auto& plugin = *host.instance;
    ASSERT_TRUE (staleHostValues (plugin).empty()) << "a fresh instance";

    juce::MemoryBlock state;
    if (GetParam().inAHostWindow)
    {
        HostWindow window (plugin);
        ASSERT_TRUE (window.attached) << "the plug-in's view never took its size";
        ASSERT_TRUE (pumpUntil ([&] {
            plugin.getStateInformation (state);
            return namedPlainValue (state, "opened").isNotEmpty();
        })) << "the first patch was never made";
    }
    else
    {
        openAndCloseEditorWithoutAView (plugin);
        plugin.getStateInformation (state);
        ASSERT_TRUE (namedPlainValue (state, "opened").isNotEmpty()) << "the first patch was never made";
    }
    // What the plug-in posted to the host's loop meanwhile.
    ASSERT_TRUE (runPostedMessages()) << "the host's message loop did not come round";

    const auto stale = staleHostValues (plugin);
    EXPECT_TRUE (stale.empty()) << stale.size() << " of " << plugin.getParameters().size()
                                << " host values differ from the plug-in's:" << firstOf (stale);
}

INSTANTIATE_TEST_SUITE_P (HostParameterValues, FirstEditorOpen,
                          ::testing::Values (FirstOpenCase { "NoView", false }, FirstOpenCase { "HostWindow", true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A host thread sets every parameter, "Program" included, and the host restores the state it
// saved before on its UI thread: the program load the host's own flush starts races the restore.
// The host reads the saved values as soon as the restore returned, and the plug-in holds them,
// even after the host has sent everything it still had queued (its next save does).
TEST_F (HostParameterValues, RestoreAfterAHostThreadSetEveryParameter)
{
    auto& plugin = *host.instance;
    openAndCloseEditorWithoutAView (plugin);

    for (const auto seed : { 11, 23, 37, 41 })
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        setEveryParameterFromAHostThread (plugin, seed);
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());

        const auto wrong = notAsSaved (plugin, saved);
        EXPECT_TRUE (wrong.empty()) << "seed " << seed << ": right after the restore, " << wrong.size()
                                    << " parameters do not read as saved:" << firstOf (wrong);

        const auto stale = staleHostValues (plugin);
        EXPECT_TRUE (stale.empty()) << "seed " << seed << ": " << stale.size()
                                    << " host values differ from the plug-in's:" << firstOf (stale);
        const auto moved = notAsSaved (plugin, saved);
        EXPECT_TRUE (moved.empty()) << "seed " << seed << ": the plug-in no longer holds " << moved.size()
                                    << " restored values:" << firstOf (moved);
    }
}

struct ProgramChangeCase
{
    const char* name;
    bool fromAHostThread, inAHostWindow;
};

void PrintTo (const ProgramChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostProgramChange : public HostedInstance<::testing::TestWithParam<ProgramChangeCase>>
{
};

// The host changes "Program": from its UI thread or from a thread of its own, with the plug-in's
// view in a window or never attached. Once the host has sent the change (its next save does) and
// the load it started has run, the host reads the loaded patch.
TEST_P (HostProgramChange, LeavesTheHostReadingTheLoadedPatch)
{
    auto& plugin = *host.instance;
    const auto window = openTheEditor (plugin, GetParam().inAHostWindow);
    ASSERT_TRUE (window == nullptr || window->attached) << "the plug-in's view never took its size";

    auto& program = host.parameterNamed ("Program");
    for (const auto index : { 17, 90, 3 })
    {
        const auto value = (float) index / (float) (plugin.getNumPrograms() - 1);
        if (GetParam().fromAHostThread)
            std::thread ([&] { program.setValue (value); }).join();
        else
            program.setValue (value);

        // The host sends the change with its next save; with a window, the load runs at once.
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        if (window == nullptr)
            openAndCloseEditorWithoutAView (plugin);

        plugin.getStateInformation (state);
        EXPECT_EQ (namedPlainValue (state, "preset"), juce::String (index));
        EXPECT_EQ (namedPlainValue (state, "libraryCollection"),
                   "Factory / " + plugin.getProgramName (index).upToFirstOccurrenceOf (" / ", false, false));

        const auto stale = staleHostValues (plugin);
        EXPECT_TRUE (stale.empty()) << "program " << index << ": " << stale.size()
                                    << " host values differ from the plug-in's:" << firstOf (stale);
    }
}

INSTANTIATE_TEST_SUITE_P (HostParameterValues, HostProgramChange,
                          ::testing::Values (ProgramChangeCase { "UiThread", false, false },
                                             ProgramChangeCase { "HostThread", true, false },
                                             ProgramChangeCase { "HostThreadWithAWindow", true, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A validating host's order: the editor opened in a window and closed; audio at several rates and
// block sizes; its state check (save, every parameter set from its own thread, restore); then its
// restoration check, each parameter the host may automate in host order: note the value the host
// reads, set it at random from its own thread, restore the state saved at the start, read it
// back. The parameters are split into ranges that run apart.
class RestorationCheck : public HostedInstance<::testing::TestWithParam<int>>
{
public:
    static constexpr int ranges = 12;
};

TEST_P (RestorationCheck, EveryParameterReadsBackWhatTheHostReadBefore)
{
    auto& plugin = *host.instance;
    {
        HostWindow window (plugin);
        ASSERT_TRUE (window.attached) << "the plug-in's view never took its size";
        turnMessageLoop (4);
    }

    for (const auto& [rate, block] : { std::pair { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 1024 } })
    {
        plugin.prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
            plugin.processBlock (buffer, midi);
        plugin.releaseResources();
    }
    plugin.prepareToPlay (48000.0, 512);

    // The seed draws a program whose load moves the first parameters in host order.
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    setEveryParameterFromAHostThread (plugin, 3);
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    // The MIDI controller parameters JUCE's wrapper adds are neither automatable nor state.
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable())
            parameters.push_back (parameter);

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto count = (int) parameters.size(), perRange = (count + ranges - 1) / ranges;
    const auto first = GetParam() * perRange, end = juce::jmin (count, first + perRange);
    juce::Random random (GetParam());
    int wrong = 0;
    for (int i = first; i < end; ++i)
    {
        auto* parameter = parameters[(size_t) i];
        const auto before = parameter->getValue();
        const auto drawn = random.nextFloat();
        std::thread ([parameter, drawn] { parameter->setValue (drawn); }).join();
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());

        const auto after = parameter->getValue();
        if (std::abs (after - before) > 0.1f && wrong++ < 10)
            ADD_FAILURE() << parameter->getName (64) << " not restored: read " << before << " before, " << after
                          << " after";
    }
    EXPECT_EQ (wrong, 0) << "parameters not restored, of " << end - first;
}

INSTANTIATE_TEST_SUITE_P (HostParameterValues, RestorationCheck, ::testing::Range (0, RestorationCheck::ranges));

struct OwnSetsCase
{
    const char* name;
    int program;
    bool throughABlock, inAHostWindow;
};

void PrintTo (const OwnSetsCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostsOwnSetsAfterARestore : public HostedInstance<::testing::TestWithParam<OwnSetsCase>>
{
};

// Says the host is playing, so its wrapper passes the host's sets on only through blocks.
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        return position;
    }
};

// The host picks factory program 0, then restores a state it saved with another program (a host
// preset, an undo step, an A/B compare) from its UI thread. A while later its automation or its
// controls set every parameter the restore changed back to the value it read before the restore:
// on its UI thread, or while it plays, through its next block. Each set stays in the plug-in, and
// the host reads it.
TEST_P (HostsOwnSetsAfterARestore, StayInThePluginAndTheHost)
{
    auto& plugin = *host.instance;
    const auto window = openTheEditor (plugin, GetParam().inAHostWindow);
    ASSERT_TRUE (window == nullptr || window->attached) << "the plug-in's view never took its size";
    // Runs the work the plug-in posted so far (with a window, its loop is the host's).
    const auto letThePlugInRun = [&] {
        if (window == nullptr)
            openAndCloseEditorWithoutAView (plugin);
        else
            EXPECT_TRUE (runPostedMessages()) << "the host's message loop did not come round";
    };

    auto& program = host.parameterNamed ("Program");
    const auto choose = [&] (int index) {
        program.setValue ((float) index / (float) (plugin.getNumPrograms() - 1));
        // The host sends the change with its next save, and the plug-in loads it on its message thread.
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        letThePlugInRun();
        plugin.getStateInformation (state);
        EXPECT_EQ (namedPlainValue (state, "preset"), juce::String (index));
    };
    choose (GetParam().program);
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    choose (0);

    const auto ours = (int) savedValues (saved).size();
    std::vector<float> before;
    for (int i = 0; i < ours; ++i)
        before.push_back (plugin.getParameters()[i]->getValue());
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());

    // The plug-in keeps the restored values against late copies for a fraction of a second after
    // its message thread has told the host of them. That thread gets a second to do it (its loop
    // is then run to the end of what it was given) and the marks another second to end. The host
    // runs its message loop meanwhile, as a host does: its timer hands what the plug-in told it
    // on to the plug-in's controller (what it has not handed on yet, its next flush would still
    // send after its own later sets).
    const auto runTheHostsLoop = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); };
    runTheHostsLoop();
    letThePlugInRun();
    runTheHostsLoop();

    std::map<int, float> sets;
    for (int i = 0; i < ours; ++i)
        if (std::abs (plugin.getParameters()[i]->getValue() - before[(size_t) i]) > 1.0e-6f)
            sets.emplace (i, before[(size_t) i]);
    ASSERT_FALSE (sets.empty()) << "the restore changed nothing";

    PlayingHead playing;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto blockOnAnAudioThread = [&] { std::thread ([&] { plugin.processBlock (buffer, midi); }).join(); };
    if (GetParam().throughABlock)
    {
        plugin.setPlayHead (&playing);
        blockOnAnAudioThread();
    }
    for (const auto& [index, value] : sets)
        plugin.getParameters()[index]->setValue (value);
    if (GetParam().throughABlock)
    {
        blockOnAnAudioThread();
        plugin.setPlayHead (nullptr);
        blockOnAnAudioThread();
    }

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto held = savedValues (state);
    std::vector<std::string> undone;
    for (const auto& [index, value] : sets)
        if (std::abs (held[(size_t) index] - value) > 1.0e-6f)
            undone.push_back ((plugin.getParameters()[index]->getName (64) + ": the host set " + juce::String (value, 4)
                               + ", the plug-in holds " + juce::String (held[(size_t) index], 4))
                                  .toStdString());
    EXPECT_TRUE (undone.empty()) << undone.size() << " of " << sets.size()
                                 << " of the host's own sets were undone:" << firstOf (undone);

    // Whatever the plug-in told the host meanwhile has reached it.
    letThePlugInRun();
    ASSERT_TRUE (runPostedMessages()) << "the host's message loop did not come round";
    const auto stale = staleHostValues (plugin);
    EXPECT_TRUE (stale.empty()) << stale.size() << " host values differ from the plug-in's:" << firstOf (stale);
    std::vector<std::string> lost;
    for (const auto& [index, value] : sets)
        if (std::abs (plugin.getParameters()[index]->getValue() - value) > 1.0e-6f)
            lost.push_back (plugin.getParameters()[index]->getName (64).toStdString());
    EXPECT_TRUE (lost.empty()) << lost.size() << " of the host's own sets no longer read back:" << firstOf (lost);
}

INSTANTIATE_TEST_SUITE_P (HostParameterValues, HostsOwnSetsAfterARestore,
                          ::testing::Values (OwnSetsCase { "UiThread", 17, false, false },
                                             OwnSetsCase { "ThroughABlock", 138, true, false },
                                             OwnSetsCase { "UiThreadWithAWindow", 48, false, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
