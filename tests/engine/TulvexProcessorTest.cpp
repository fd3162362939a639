/*
 * Tests the processor's host-facing behaviour: what it reports, which bus layouts it accepts,
 * silence before prepareToPlay, the preview player, and the two restore paths, restoreStateXml and
 * setStateInformation. Helpers build minimal PARAMS states holding only a patchName, render whole
 * blocks without MIDI, and make previews whose sign shows which part of the buffer is playing.
 * Each restore case starts from a saved state with a preview running, so a refused restore can be
 * checked to leave both the state and the preview alone.
 */
#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace
{

constexpr double previewRate = 48000.0; // the preview's own rate: one source sample per output sample
// The size of every rendered block, so three blocks are 768 samples.
constexpr int blockSize = 256;

// A state element with the given tag and only a patchName attribute, so a restore can be seen by
// the name it leaves.
std::unique_ptr<juce::XmlElement> paramsState (const juce::String& tag, const juce::String& patchName)
{
    auto xml = std::make_unique<juce::XmlElement> (tag);
    xml->setAttribute ("patchName", patchName);
    return xml;
}

// A missing state counts as different. The true flag makes the comparison ignore attribute order.
bool sameState (TulvexProcessor& processor, const juce::XmlElement& expected)
{
    const auto state = processor.createStateXml();
    return state != nullptr && state->isEquivalentTo (&expected, true);
}

// A preview of `length` samples at -magnitude before `flipAt` and +magnitude from there on, so
// the sign of the output tells which part of the buffer is being read, fade or no fade.
std::unique_ptr<juce::AudioBuffer<float>> signedPreview (int channels, int length, int flipAt, float magnitude)
{
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer->setSample (ch, i, i < flipAt ? -magnitude : magnitude);

    return buffer;
}

// Mono, with flipAt 0, so every sample is +value.
std::unique_ptr<juce::AudioBuffer<float>> constantPreview (int length, float value)
{
    return signedPreview (1, length, 0, value);
}

// Renders numBlocks blocks of blockSize without MIDI and returns them joined, stereo.
juce::AudioBuffer<float> render (TulvexProcessor& processor, int numBlocks)
{
    // The one block buffer is reused for each call and copied out after processBlock.
    juce::AudioBuffer<float> result (2, numBlocks * blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        // A fresh, empty MIDI buffer for each block.
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    return result;
}

float mean (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += buffer.getSample (channel, i);

    // The sum is kept in double. jmax avoids dividing by zero on an empty buffer, which gives 0.
    return (float) (sum / juce::jmax (1, buffer.getNumSamples()));
}

// Prepares the processor at previewRate and blockSize, so render's blocks match what it was
// prepared for.
struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay (previewRate, blockSize); }

    TulvexProcessor processor;
};

//==============================================================================================
TEST (TulvexProcessor, ReportsItselfToTheHost)
{
    TulvexProcessor processor;

    EXPECT_EQ (processor.getName(), "Vantorix");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    // Programs 0 to 143, the same range the next test treats as the factory range.
    EXPECT_EQ (processor.getNumPrograms(), 144);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // No input bus and one stereo output, enabled by default.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (TulvexProcessor, ProgramNameOutsideTheFactoryRangeIsEmpty)
{
    TulvexProcessor processor;

    // Negative indices, the first index past the range, and both int extremes all give an empty
    // name.
    for (const auto index : { -1, 144, 145, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
}

TEST (TulvexProcessor, AcceptsOnlyStereoOrMonoMainOutput)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        juce::Array<Set> inputs;
        juce::Array<Set> outputs;
        bool supported;
    };

    // Only the output layout decides the result. The input entries show that any input layout is
    // ignored, while a 5.1 output is refused even with a stereo input.
    const Case cases[] {
        { "stereo", {}, { Set::stereo() }, true },
        { "mono", {}, { Set::mono() }, true },
        { "5.1", {}, { Set::create5point1() }, false },
        { "quadraphonic", {}, { Set::quadraphonic() }, false },
        { "disabled output", {}, { Set::disabled() }, false },
        { "no output bus", {}, {}, false },
        { "stereo with a stereo input", { Set::stereo() }, { Set::stereo() }, true },
        { "mono with a 5.1 input", { Set::create5point1() }, { Set::mono() }, true },
        { "5.1 with a stereo input", { Set::stereo() }, { Set::create5point1() }, false },
    };

    TulvexProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST (TulvexProcessor, BlockBeforePrepareIsSilent)
{
    TulvexProcessor processor;
    // Not even a playing preview is heard before the host has prepared the processor.
    processor.startPreview (constantPreview (4800, 0.5f));

    // The block sizes lie below, at and above the size a prepared processor would use.
    for (const auto numSamples : { 1, 256, 2048 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // The buffer is prefilled with 0.75 and a note-on is sent, so a zero magnitude means the
        // processor cleared the buffer and did not just leave it alone.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, numSamples);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, numSamples), 0.0f) << numSamples << " samples";
    }
}

TEST (TulvexProcessor, ReleaseResourcesRequestsNoteResetAndMidiSilence)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    render (processor, 2);

    // Clearing both flags first ensures they are set by releaseResources and not left over from
    // rendering.
    processor.ioBus.resetNotesRequest.store (false);
    processor.ioBus.silenceOutputRequest.store (false);
    processor.releaseResources();

    EXPECT_TRUE (processor.ioBus.resetNotesRequest.load());
    EXPECT_TRUE (processor.ioBus.silenceOutputRequest.load());
}

//==============================================================================================
TEST (TulvexProcessor, StoppingAPreviewOnlyStopsPlayback)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    const auto before = processor.createStateXml();

    // Stopping when no preview plays changes nothing, state included.
    processor.stopPreview();
    EXPECT_FALSE (processor.isPreviewPlaying());
    EXPECT_TRUE (sameState (processor, *before));

    processor.startPreview (constantPreview (4800, 0.5f));
    ASSERT_TRUE (processor.isPreviewPlaying());
    render (processor, 2);

    processor.stopPreview();
    EXPECT_FALSE (processor.isPreviewPlaying());
    const auto afterStop = render (processor, 1);
    // The rack's own output is centred on 0; the preview was a steady +0.5.
    EXPECT_LT (std::abs (mean (afterStop, 0)), 0.25f);
    EXPECT_LT (std::abs (mean (afterStop, 1)), 0.25f);

    processor.stopPreview();
    EXPECT_FALSE (processor.isPreviewPlaying());
    // Neither playing nor stopping a preview changes the saved state.
    EXPECT_TRUE (sameState (processor, *before));
}

TEST (TulvexProcessor, StartingAPreviewReplacesThePlayingOneFromItsStart)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;

    processor.startPreview (constantPreview (4800, 0.5f));
    // Three blocks of 256.
    render (processor, 3); // the first preview is 768 samples in

    constexpr int flipAt = 512;
    constexpr float magnitude = 0.25f;
    processor.startPreview (signedPreview (2, 4800, flipAt, magnitude));
    ASSERT_TRUE (processor.isPreviewPlaying());

    // Read from position 0 of the new buffer: negative up to sample 512, positive after. A
    // position carried over from the first preview would start in the positive part.
    const auto output = render (processor, 3);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The first sample may be zero, so it is only required not to be positive.
        EXPECT_LE (output.getSample (ch, 0), 0.0f);

        for (int i = 1; i < output.getNumSamples(); ++i)
        {
            const auto sample = output.getSample (ch, i);
            // No sample may exceed the new preview's magnitude, so nothing of the old +0.5 preview
            // is mixed in.
            ASSERT_LE (std::abs (sample), magnitude + 1.0e-6f) << "channel " << ch << " sample " << i;
            if (i < flipAt)
                ASSERT_LT (sample, 0.0f) << "channel " << ch << " sample " << i;
            else
                ASSERT_GT (sample, 0.0f) << "channel " << ch << " sample " << i;
        }
    }
}

TEST (TulvexProcessor, PreviewWithoutChannelsIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::AudioBuffer<float>>()> make;
    };

    // A null buffer, and buffers with no channels, with or without samples.
    const Case cases[] {
        { "no buffer", [] { return nullptr; } },
        { "no channels, no samples", [] { return std::make_unique<juce::AudioBuffer<float>>(); } },
        { "no channels, 4800 samples", [] { return std::make_unique<juce::AudioBuffer<float>> (0, 4800); } },
    };

    TulvexProcessor idle;
    PreparedProcessor prepared;
    auto& processor = prepared.processor;

    for (const auto& c : cases)
    {
        // On a processor that has never been prepared, such a preview does not start.
        idle.startPreview (c.make());
        EXPECT_FALSE (idle.isPreviewPlaying()) << c.name;

        // A fresh preview for each case: negative before sample 512, positive after.
        processor.startPreview (signedPreview (1, 4800, 512, 0.25f));
        render (processor, 3); // 768 samples in: the positive part

        processor.startPreview (c.make());
        // On the prepared processor, the refused preview leaves the playing one running.
        EXPECT_TRUE (processor.isPreviewPlaying()) << c.name;

        // The playing preview goes on where it was instead of restarting in its negative part.
        const auto output = render (processor, 1);
        // 768 samples in, the old preview is past sample 512, so only its positive part is heard.
        EXPECT_GT (output.findMinMax (0, 0, blockSize).getStart(), 0.0f) << c.name;
        EXPECT_GT (output.findMinMax (1, 0, blockSize).getStart(), 0.0f) << c.name;
    }
}

//==============================================================================================
TEST (TulvexProcessor, RestoreAcceptsOnlyAParamsRoot)
{
    struct Case
    {
        const char* tag;
        bool accepted;
    };

    // The tag must be PARAMS in any letter case. Prefixes, extensions and other element names are
    // refused.
    const Case cases[] {
        { "PARAMS", true }, { "params", true },   { "Params", true },   { "PRESET", false },
        { "PARAM", false }, { "PARAMSX", false }, { "CABINET", false }, { "VST3PluginState", false },
    };

    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    // A known starting state, saved as the base for every case.
    ASSERT_TRUE (processor.restoreStateXml (*paramsState ("PARAMS", "before")));
    const auto before = processor.createStateXml();

    for (const auto& c : cases)
    {
        // Each case starts from the same saved state with a preview playing, so the effect of each
        // restore shows on its own.
        ASSERT_TRUE (processor.restoreStateXml (*before));
        processor.startPreview (constantPreview (4800, 0.5f));

        EXPECT_EQ (processor.restoreStateXml (*paramsState (c.tag, "after")), c.accepted) << c.tag;

        const auto after = processor.createStateXml();
        ASSERT_NE (after, nullptr);
        if (c.accepted)
        {
            EXPECT_EQ (after->getStringAttribute ("patchName"), "after") << c.tag;
            // An accepted restore stops the preview.
            EXPECT_FALSE (processor.isPreviewPlaying()) << c.tag;
        }
        else
        {
            // A refused restore changes neither the state nor the preview.
            EXPECT_TRUE (after->isEquivalentTo (before.get(), true)) << c.tag;
            EXPECT_TRUE (processor.isPreviewPlaying()) << c.tag;
        }
    }
}

TEST (TulvexProcessor, StateBlockRoundTripsToAnotherProcessor)
{
    TulvexProcessor source;
    ASSERT_TRUE (source.restoreStateXml (*paramsState ("PARAMS", "round trip")));

    juce::MemoryBlock block;
    source.getStateInformation (block);

    // "VC2!", the text length (block size - 9) little-endian, the XML text, one zero byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (block.begin() + 4), block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    TulvexProcessor destination;
    destination.setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = source.createStateXml();
    const auto restored = destination.createStateXml();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("patchName"), "round trip");
    // The restore reproduces the whole state, not just the patch name.
    EXPECT_TRUE (restored->isEquivalentTo (expected.get(), true));
}

TEST (TulvexProcessor, StateBlockThatIsNotAParamsStateChangesNothing)
{
    // Frames the XML with JUCE's own helper, so a wrong-root case still has valid framing.
    const auto blockOf = [] (const juce::XmlElement& xml) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };
    // Writes the header with a chosen length and no matter what text. writeString appends a zero
    // byte after the text.
    const auto header = [] (uint32_t length, const char* text) {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) length); // little-endian
        out.writeString (text);
        return out.getMemoryBlock();
    };
    // A fixed seed makes the 512 random bytes the same on every run.
    const auto randomBytes = [] {
        juce::Random random (101);
        juce::MemoryBlock block (512);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    };

    // A well-formed PARAMS block, used for the cases that cut it or pass a wrong size or pointer.
    const auto valid = blockOf (*paramsState ("PARAMS", "garbage"));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        // Unset means the block's own size is passed.
        std::optional<int> size {}; // the size passed, when it is not the block's own
        // When set, a null pointer is passed together with the block's real size.
        bool nullData = false;
    };

    // Framing faults are covered: too few bytes, a missing header, lengths past the end, negative
    // or zero, and text that is not XML. Bad arguments are covered too: a negative size, a zero
    // size and null data.
    const Case cases[] {
        { "random bytes", randomBytes() },
        { "another root", blockOf (*paramsState ("PRESET", "garbage")) },
        { "cut short", juce::MemoryBlock (valid.getData(), 24) },
        { "only the header", juce::MemoryBlock (valid.getData(), 8) },
        { "three bytes", juce::MemoryBlock ("VC2", 3) },
        { "XML without the header", juce::MemoryBlock ("<PARAMS patchName=\"garbage\"/>", 29) },
        { "length past the end, text cut", header (100000, "<PARAMS patchName=\"garb") },
        { "negative length", header (0xffffffffu, "<PARAMS patchName=\"garbage\"/>") },
        { "zero length", header (0, "<PARAMS patchName=\"garbage\"/>") },
        { "text that is not XML", header (32, "this is not a state block at all") },
        { "negative size", valid, -5 },
        { "zero size", valid, 0 },
        { "null data", valid, (int) valid.getSize(), true },
    };

    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    ASSERT_TRUE (processor.restoreStateXml (*paramsState ("PARAMS", "before")));
    const auto before = processor.createStateXml();

    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor.restoreStateXml (*before));
        processor.startPreview (constantPreview (4800, 0.5f));

        // The pointer and the size are passed separately, so the null-data and size-override cases
        // reach setStateInformation exactly as given.
        processor.setStateInformation (c.nullData ? nullptr : c.bytes.getData(),
                                       c.size.value_or ((int) c.bytes.getSize()));

        // A block that is not a PARAMS state leaves the state unchanged and the preview running.
        EXPECT_TRUE (sameState (processor, *before)) << c.name;
        EXPECT_TRUE (processor.isPreviewPlaying()) << c.name;
    }
}

} // namespace
