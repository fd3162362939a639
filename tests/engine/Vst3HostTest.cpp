#include "engine/TulvexProcessor.h"
#include "support/HostStateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

// Loads the built Vantorix.vst3 through JUCE's own VST3 host, as a DAW would, and checks what a
// host sees: the factory's description, the buses, programs, processing and the state block.
namespace
{

// The bundle, its descriptions and one instance, loaded once for the whole suite.
struct LoadedBundle
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

using tulvex::test::paramsFromHostState;

// A copy of a host state whose component state is replaced by the given processor state.
juce::MemoryBlock hostStateWithParams (const juce::MemoryBlock& hostState, const juce::XmlElement& params)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr)
        return {};

    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (params, componentState);

    if (auto* component = head->getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (componentState.toBase64Encoding());
    }

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The plug-in's own message thread opens an X connection, to ":0" when DISPLAY is unset.
        // Under a parallel run that is often a GUI test's private Xvfb, and when it stops Xlib
        // calls exit() from that thread, mid-test. Nothing here needs a display: an address no
        // server can have keeps the plug-in headless.
        setenv ("DISPLAY", ":none", 1);

        bundle = std::make_unique<LoadedBundle>();
        bundle->format.findAllTypesForFile (bundle->descriptions, TULVEX_VST3_BUNDLE);

        if (! bundle->descriptions.isEmpty())
            bundle->instance = createInstance (bundle->error);
    }

    static void TearDownTestSuite() { bundle.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE (bundle->descriptions.isEmpty()) << "no plug-in found in " << TULVEX_VST3_BUNDLE;
        ASSERT_NE (bundle->instance, nullptr) << bundle->error;
    }

    static std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error)
    {
        return bundle->format.createInstanceFromDescription (*bundle->descriptions.getFirst(), 48000.0, 512, error);
    }

    static juce::AudioPluginInstance& plugin() { return *bundle->instance; }

    static inline std::unique_ptr<LoadedBundle> bundle;
};

TEST_F (Vst3Host, DescribesOneInstrumentFromTarnwell)
{
    ASSERT_EQ (bundle->descriptions.size(), 1);
    const auto& description = *bundle->descriptions.getFirst();

    EXPECT_EQ (description.name, "Vantorix");
    EXPECT_EQ (description.manufacturerName, "Tarnwell");
    EXPECT_EQ (description.version, "0.2.3");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    // JUCE passes the VST3 sub-category string through unchanged.
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Host, InstanceReportsItselfAsTheProcessorDoes)
{
    EXPECT_EQ (plugin().getName(), "Vantorix");
    EXPECT_TRUE (plugin().acceptsMidi());
    EXPECT_TRUE (plugin().producesMidi());
    EXPECT_EQ (plugin().getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin().getNumPrograms(), 144);
    EXPECT_EQ (plugin().getCurrentProgram(), 0);
}

TEST_F (Vst3Host, HasOneStereoOutputAndNoInput)
{
    EXPECT_EQ (plugin().getBusCount (true), 0);
    ASSERT_EQ (plugin().getBusCount (false), 1);

    const auto* output = plugin().getBus (false, 0);
    ASSERT_NE (output, nullptr);
    EXPECT_TRUE (output->isMain());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin().getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 2);
}

TEST_F (Vst3Host, ParametersAreTheProcessorsPlusThoseTheClientAdds)
{
    // The VST3 client adds "Bypass", "Program" and one parameter per MIDI controller
    // (130 controllers on each of 16 channels).
    constexpr int addedByClient = 2 + 16 * 130;
    TulvexProcessor processor;

    EXPECT_EQ (plugin().getParameters().size(), processor.getParameters().size() + addedByClient);
    EXPECT_NE (plugin().getBypassParameter(), nullptr);
}

TEST_F (Vst3Host, PlaysANoteThroughTheHostWrapper)
{
    constexpr int blockSize = 512;
    plugin().prepareToPlay (48000.0, blockSize);

    // Silent before the note, heard while it is held, finite throughout.
    juce::AudioBuffer<float> buffer (plugin().getTotalNumOutputChannels(), blockSize);
    float peakBefore = 0.0f, peakHeld = 0.0f;
    for (int block = 0; block < 16; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (block == 10)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

        buffer.clear();
        plugin().processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;

        const auto peak = buffer.getMagnitude (0, blockSize);
        if (block < 2)
            peakBefore = juce::jmax (peakBefore, peak);
        else if (block >= 4 && block < 10)
            peakHeld = juce::jmax (peakHeld, peak);
    }

    EXPECT_LT (peakBefore, 1.0e-6f);
    EXPECT_GT (peakHeld, 0.01f);

    plugin().releaseResources();
}

TEST_F (Vst3Host, StateRoundTripsToASecondInstance)
{
    juce::MemoryBlock initial;
    plugin().getStateInformation (initial);

    auto params = paramsFromHostState (initial);
    ASSERT_NE (params, nullptr) << "the host state does not carry the processor's XML";
    EXPECT_TRUE (params->getTagName().equalsIgnoreCase ("PARAMS"));

    // A root property is kept by every restore; it makes the state differ from a fresh one.
    params->setAttribute ("patchName", "Host round trip");
    const auto changed = hostStateWithParams (initial, *params);
    ASSERT_GT (changed.getSize(), 0u);
    plugin().setStateInformation (changed.getData(), (int) changed.getSize());

    juce::MemoryBlock saved;
    plugin().getStateInformation (saved);
    const auto savedParams = paramsFromHostState (saved);
    ASSERT_NE (savedParams, nullptr);
    ASSERT_EQ (savedParams->getStringAttribute ("patchName"), "Host round trip");

    juce::String error;
    auto second = createInstance (error);
    ASSERT_NE (second, nullptr) << error;

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);

    const auto restoredParams = paramsFromHostState (restored);
    ASSERT_NE (restoredParams, nullptr);
    EXPECT_TRUE (restoredParams->isEquivalentTo (savedParams.get(), true)) << restoredParams->toString() << "\n"
                                                                           << savedParams->toString();
}

// A host sets every parameter, saves, sets them all again and restores: each parameter then
// reads back the normalised value of the plain value the saved state holds for it. Two-state
// switches set between 0 and 0.5 used to keep that value when the restored one was off.
// Switches, choices and whole numbers read back exactly. A continuous parameter may read a few
// float steps away: on a skewed range the normalised value of a plain value does not always map
// back to that plain value, and the restore keeps the plain value exact (a state saved again
// is the same state).
TEST_F (Vst3Host, RestoredParametersReadBackTheirSavedValues)
{
    constexpr int blockSize = 512;
    TulvexProcessor reference;
    const auto& ours = reference.getParameters();
    const auto& hosted = plugin().getParameters();
    ASSERT_GE (hosted.size(), ours.size());

    plugin().prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (plugin().getTotalNumOutputChannels(), blockSize);
    juce::Random random (20240611);
    const auto setAllAtRandom = [&] {
        for (int i = 0; i < ours.size(); ++i)
            hosted[i]->setValue (random.nextFloat());

        // The host hands parameter changes to the processor with the next block.
        juce::MidiBuffer midi;
        plugin().processBlock (buffer, midi);
    };

    setAllAtRandom();
    juce::MemoryBlock saved;
    plugin().getStateInformation (saved);
    setAllAtRandom();
    plugin().setStateInformation (saved.getData(), (int) saved.getSize());

    const auto params = paramsFromHostState (saved);
    ASSERT_NE (params, nullptr);
    std::map<juce::String, double> savedPlain;
    for (const auto* child : params->getChildWithTagNameIterator ("PARAM"))
        savedPlain[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    int mismatches = 0;
    for (int i = 0; i < ours.size(); ++i)
    {
        const auto& parameter = *static_cast<juce::RangedAudioParameter*> (ours[i]);
        const auto id = parameter.getParameterID();
        ASSERT_EQ (hosted[i]->getName (64), parameter.getName (64)) << id;
        ASSERT_EQ (savedPlain.count (id), 1u) << id;

        const auto expected = parameter.convertTo0to1 ((float) savedPlain[id]);
        const auto value = hosted[i]->getValue();
        const auto continuous = dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr;
        const auto matches = continuous ? std::abs (value - expected) <= 1.0e-6f : value == expected;
        if (! matches && mismatches++ < 20)
            ADD_FAILURE() << id << ": reads " << value << ", saved plain " << savedPlain[id] << " is " << expected;
    }
    EXPECT_EQ (mismatches, 0) << "of " << ours.size();

    plugin().releaseResources();
}

} // namespace
