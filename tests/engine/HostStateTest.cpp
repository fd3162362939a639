/*
 * These tests check that a processor's saved state block restores exactly, and that damaged blocks
 * are handled. A busy patch is saved, restored into a new processor and compared in three ways: by
 * re-saved bytes, by parameter values and by rendered audio. A table of truncated, corrupted,
 * malformed or out-of-range blocks is then applied on top of the busy state. Each case either
 * leaves the saved bytes unchanged or is applied with its bad parts clamped or dropped. Sixty
 * rounds of random byte damage must each leave a state that re-saves to itself, mirrors the engine
 * and renders finite samples.
 */
#include "engine/RackTestSupport.h"
#include "modules/MemoryCore.h"

#include <cmath>
#include <cstring>

namespace tulvex::test
{
namespace
{

// Frames arbitrary text the way copyXmlToBinary frames XML: four magic bytes, a 32-bit byte count,
// the UTF-8 bytes and a terminating zero. Together these make the 8-byte header that the damage
// cases keep or cut.
juce::MemoryBlock blockOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8()); // little-endian
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A block around raw bytes, which need not be valid UTF-8.
juce::MemoryBlock rawTextBlock (const char* bytes)
{
    // strlen stops at the first zero byte, so the bytes can hold no NUL. The count written is
    // bytes, not characters, so a broken sequence passes through as it is.
    const auto length = std::strlen (bytes);
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) length);
    out.write (bytes, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Uses JUCE's own binary XML encoding, so only the XML content differs from a genuine block.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// A processor holding a little of everything: a starter rack grown by a second oscillator in a
// 16-space rack after a program change, coloured cables, knobs off their defaults, two recorded
// loops and root properties.
void makeBusy (TulvexProcessor& processor)
{
    // The program change comes first and the rack setup after it, so the saved state must carry
    // both the program number and the later edits.
    processor.setCurrentProgram (5);
    processor.setRackSize (16);
    processor.setStarterRack (0);
    processor.initStarterCables (0);
    processor.placeModule ("loopB", 12);
    processor.placeModule ("osc2", 9);
    // Needs at least four cables from initStarterCables, since it recolours the fourth.
    processor.setCableColour (processor.graph.getCables()[3], 4);
    processor.addCable (cableByKeys (processor, "osc2", 0, "lpgA", 1, 1));
    processor.addCable (cableByKeys (processor, "midi", 0, "osc2", 0, 2));
    processor.addCable (cableByKeys (processor, "lpgA", 1, "out", 1, -1));
    processor.addCable (cableByKeys (processor, "envA", 0, "lpgA", 5, -1));

    // Every tenth knob of the pool at a random setting; the voice's own knobs stay audible.
    juce::Random random (4711);
    // The fixed seed picks the same knobs and values on every run, so each test sees the same busy
    // state.
    for (auto* parameter : processor.getParameters())
    {
        // Assumes every parameter is a RangedAudioParameter; the cast result is used without a
        // check.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        // Skipping the voice modules keeps the patch audible, which the render test's magnitude
        // check needs.
        const auto inVoice = id.startsWith ("out.") || id.startsWith ("lpgA") || id.startsWith ("envA");
        if (random.nextInt (10) == 0 && ! inVoice)
            parameter->setValueNotifyingHost (random.nextFloat());
    }
    // Set after the random pass, so it holds even if osc1.coarse was drawn. The damage cases
    // compare against it.
    setPlainValue (processor, "osc1.coarse", 110.0f);

    // Slot 1's events are compared as text after a round trip, and the damage cases rewrite them
    // through the key loopB.
    processor.modulePointers.loop[1]->setEventsFromText ("0:-1.2000:1,2400:0.0000:0,4800:0.6000:1,7200:0.6000:0,");
    processor.modulePointers.loop[7]->setEventsFromText ("10:3.3333:1,");
    // The ampersand, angle brackets and quotes force XML escaping to round-trip.
    processor.parameters.state.setProperty ("patchName", "Busy & <odd> \"name\"", nullptr);
    processor.parameters.state.setProperty ("theme", 7, nullptr);
}

// Renders numBlocks blocks of 256 samples at 48 kHz. A note starts every 20 blocks at sample 17
// and ends 12 blocks later at sample 3, rising 5 semitones each time: block 0 plays 48, block 20
// plays 53.
juce::AudioBuffer<float> renderPhrase (TulvexProcessor& processor, int numBlocks)
{
    constexpr int block = 256;
    // Both processors are prepared the same way, so identical states should give identical
    // samples.
    processor.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> result (2, numBlocks * block);
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b % 20 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (b / 20) * 5, (juce::uint8) 100), 17);
        if (b % 20 == 12)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b / 20) * 5), 3);

        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, b * block, buffer, ch, 0, block);
    }
    return result;
}

//==============================================================================================
TEST (HostState, RoundTripIsByteIdentical)
{
    TulvexProcessor original;
    makeBusy (original);

    // Saving twice must give the same bytes, or a byte comparison after restore would mean
    // nothing.
    const auto first = stateBlock (original);
    EXPECT_EQ (stateBlock (original), first) << "two takes without a change";

    TulvexProcessor restored;
    restored.setStateInformation (first.getData(), (int) first.getSize());
    // Re-saving the restored processor must reproduce every byte, so nothing saved is lost or
    // reordered on the way in.
    EXPECT_EQ (stateBlock (restored), first);

    EXPECT_EQ (restored.getCurrentProgram(), 5);
    EXPECT_EQ (engineCables (restored), engineCables (original));
    EXPECT_EQ (placedRack (restored), placedRack (original));
    EXPECT_EQ (restored.modulePointers.loop[1]->eventsToText(), original.modulePointers.loop[1]->eventsToText());
    // Modules read the plain values the parameter state publishes.
    for (auto* parameter : original.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        ASSERT_EQ (restored.parameters.getRawParameterValue (id)->load(),
                   original.parameters.getRawParameterValue (id)->load())
            << id;
    }
}

TEST (HostState, RestoredProcessorRendersTheSameAudio)
{
    TulvexProcessor original;
    makeBusy (original);
    const auto block = stateBlock (original);

    TulvexProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // 400 × 256 = 102400 samples, about 2.13 s at 48 kHz.
    constexpr int blocks = 400; // a little over 2 s
    const auto expected = renderPhrase (original, blocks);
    const auto actual = renderPhrase (restored, blocks);

    // Without this, a silent patch would pass by matching zeros against zeros.
    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.001f) << "the busy patch should sound";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (actual.getSample (ch, i), expected.getSample (ch, i), 1.0e-5f)
                << "channel " << ch << " sample " << i;
}

// Every damaged or hostile block either leaves the state exactly as it was, or is applied with
// the bad parts dropped or clamped; none is half applied and none crashes.
TEST (HostState, DamagedAndHostileBlocks)
{
    TulvexProcessor processor;
    makeBusy (processor);
    // The XML is kept so each edited case starts from an unmodified copy of the busy state.
    const auto beforeXml = processor.createStateXml();
    const auto before = stateBlock (processor);
    TulvexProcessor fresh;
    // Expected result when every cable in a block is invalid.
    const auto defaultCables = engineCables (fresh);

    const auto edited = [&] (const std::function<void (juce::XmlElement&)>& edit) {
        juce::XmlElement xml (*beforeXml);
        edit (xml);
        return blockOf (xml);
    };
    // Edits the serialised text directly, which can inject stray text and CDATA that the
    // XmlElement API would not produce.
    const auto withText = [&] (const juce::String& search, const juce::String& replacement) {
        return blockOfText (beforeXml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                .replace (search, replacement));
    };
    const auto setCabinet = [&] (const char* size, const char* modules) {
        return edited ([=] (juce::XmlElement& xml) {
            auto* cabinet = xml.getChildByName ("CABINET");
            cabinet->setAttribute ("size", size);
            cabinet->setAttribute ("modules", modules);
        });
    };
    const auto setLoop = [&] (const juce::String& events) {
        return edited ([=] (juce::XmlElement& xml) {
            xml.getChildByName ("LOOPS")->getChildByAttribute ("key", "loopB")->setAttribute ("ev", events);
        });
    };

    // 10000 events spaced 10 apart with the last field alternating 0 and 1, far more than
    // maxEvents.
    juce::String manyEvents;
    for (int i = 0; i < 10000; ++i)
        manyEvents << i * 10 << ":0.5:" << (i % 2) << ",";
    // 100000 opened and never closed elements test how deep the parser goes.
    juce::String deep ("<PARAMS>");
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    juce::Random random (99);
    juce::MemoryBlock noise (before);
    // The first 8 bytes, magic and length, stay intact, so the noise gets past the header check to
    // the parser.
    random.fillBitsRandomly (static_cast<char*> (noise.getData()) + 8, noise.getSize() - 8);

    using Check = std::function<void (TulvexProcessor&)>;
    // Passes only if the block left the saved bytes exactly as they were.
    const Check unchanged = [&] (TulvexProcessor& p) { EXPECT_EQ (stateBlock (p), before); };
    // The patch name tells whether an edited block was applied: each applied case sets its own.
    const auto applied = [&] (TulvexProcessor& p) { return p.createStateXml()->getStringAttribute ("patchName"); };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Check check;
    };

    const Case cases[] {
        { "cut in half", juce::MemoryBlock (before.getData(), before.getSize() / 2), unchanged },
        { "cut to the header and one byte", juce::MemoryBlock (before.getData(), 9), unchanged },
        { "wrong magic",
          [&] {
              auto b = before;
              // Changes only the last magic byte.
              b[3] = '?';
              return b;
          }(),
          unchanged },
        { "random bytes after the header", noise, unchanged },
        { "root is not PARAMS", edited ([] (juce::XmlElement& xml) { xml.setTagName ("PRESET"); }), unchanged },
        { "text that is not XML", blockOfText ("PARAMS patchName=broken"), unchanged },
        { "document type with a self-referencing entity",
          blockOfText ("<!DOCTYPE PARAMS [<!ENTITY a \"&xa;\">]><PARAMS patchName=\"&a;\"/>"), unchanged },
        { "nesting 100000 elements deep", blockOfText (deep), unchanged },
        { "a broken UTF-8 sequence in a value", rawTextBlock ("<PARAMS patchName=\"a\xc3xyz\"/>"), unchanged },
        { "a lead byte as the last character", rawTextBlock ("<PARAMS patchName=\"x\">\xf0"), unchanged },
        { "root in lower case", edited ([] (juce::XmlElement& xml) {
              // A lower-case root is still accepted and applied, as the expected patch name shows.
              xml.setTagName ("params");
              xml.setAttribute ("patchName", "lower");
          }),
          [&] (TulvexProcessor& p) { EXPECT_EQ (applied (p), "lower"); } },
        { "text and CDATA among the children", withText ("<CABINET", "stray text<![CDATA[<x>]]><CABINET"),
          [&] (TulvexProcessor& p) { EXPECT_EQ (stateBlock (p), before); } },
        { "CABLES of unknown keys and bad ports", edited ([] (juce::XmlElement& xml) {
              xml.setAttribute ("patchName", "cables");
              auto* cables = xml.getChildByName ("CABLES");
              cables->deleteAllChildElements();
              cables->createNewChildElement ("CABLE")->setAttribute ("sk", "osc77");
              auto* bad = cables->createNewChildElement ("CABLE");
              bad->setAttribute ("sk", "osc1");
              bad->setAttribute ("sp", "-9");
              bad->setAttribute ("dk", "out");
          }),
          [&] (TulvexProcessor& p) {
              EXPECT_EQ (applied (p), "cables");
              EXPECT_EQ (engineCables (p), defaultCables);
          } },
        { "absurd rack size and spaces", setCabinet ("9999", "osc1@500,seq@-7,kbd@x,midi@99999999999999999999"),
          [&] (TulvexProcessor& p) {
              // A size of 9999 clamps to 24. Spaces of 500 and an overflowing number clamp to 24,
              // while -7 and "x" become 0.
              EXPECT_EQ (p.getRackSize(), 24);
              EXPECT_EQ (cabinetModules (p), "osc1@24,seq@0,kbd@0,midi@24");
              // The cabinet string keeps the requested spaces, while the engine places kbd at 2,
              // so stored and placed spaces may differ.
              EXPECT_EQ (placedRack (p), "osc1@24,seq@0,kbd@2,midi@24");
              expectTreeMirrorsEngine (p);
          } },
        { "negative rack size", setCabinet ("-5", "osc1@3"),
          [&] (TulvexProcessor& p) {
              // A size of -5 clamps to 4, and osc1@3 fits, so it is kept.
              EXPECT_EQ (p.getRackSize(), 4);
              EXPECT_EQ (cabinetModules (p), "osc1@3");
          } },
        { "rack size that is not a number", setCabinet ("wide", "osc1@30"),
          [&] (TulvexProcessor& p) {
              // A non-numeric size falls back to 24, and osc1@30 clamps to it.
              EXPECT_EQ (p.getRackSize(), 24);
              EXPECT_EQ (cabinetModules (p), "osc1@24");
          } },
        { "no CABINET",
          edited ([] (juce::XmlElement& xml) { xml.removeChildElement (xml.getChildByName ("CABINET"), true); }),
          [&] (TulvexProcessor& p) {
              EXPECT_EQ (p.getRackSize(), 24);
              EXPECT_EQ (cabinetModules (p), tulvex::defaultRackModules);
              expectTreeMirrorsEngine (p);
          } },
        { "10000 loop events", setLoop (manyEvents),
          [&] (TulvexProcessor& p) {
              // The event list is cut to the cap; the recorded count is expected to be half of it,
              // as the last field alternates.
              EXPECT_EQ ((int) p.modulePointers.loop[1]->events.size(), tulvex::MemoryCore::maxEvents);
              EXPECT_EQ (p.modulePointers.loop[1]->recordedCount.load(), tulvex::MemoryCore::maxEvents / 2);
          } },
        { "non-finite loop events", setLoop ("0:nan:1,10:-inf:0,20:1e999:1,30:1:1,"),
          [&] (TulvexProcessor& p) { EXPECT_EQ (p.modulePointers.loop[1]->eventsToText(), "30:1.0000:1,"); } },
        { "non-finite and huge parameter values", edited ([] (juce::XmlElement& xml) {
              xml.getChildByAttribute ("id", "osc1.coarse")->setAttribute ("value", "nan");
              xml.getChildByAttribute ("id", "osc2.coarse")->setAttribute ("value", "1e38");
              xml.getChildByAttribute ("id", "osc3.coarse")->setAttribute ("value", "-inf");
          }),
          [&] (TulvexProcessor& p) {
              // nan and -inf leave the busy values in place, while 1e38 clamps to 3520.
              EXPECT_EQ (plainValue (p, "osc1.coarse"), plainValue (processor, "osc1.coarse"));
              EXPECT_EQ (plainValue (p, "osc2.coarse"), 3520.0f);
              EXPECT_EQ (plainValue (p, "osc3.coarse"), plainValue (processor, "osc3.coarse"));
          } },
        { "no parameters at all", edited ([] (juce::XmlElement& xml) {
              while (auto* param = xml.getChildByName ("PARAM"))
                  xml.removeChildElement (param, true);
          }),
          [&] (TulvexProcessor& p) {
              EXPECT_EQ (plainValue (p, "osc1.coarse"), plainValue (processor, "osc1.coarse"));
              EXPECT_EQ (plainValue (p, "seq4B.play16"), 1.0f);
              EXPECT_EQ (plainValue (p, "rotL.gate"), 0.0f);
          } },
    };

    for (const auto& c : cases)
    {
        TulvexProcessor target;
        // Each case starts from the busy state and is checked for it, so any difference comes from
        // the case's bytes alone.
        target.setStateInformation (before.getData(), (int) before.getSize());
        ASSERT_EQ (stateBlock (target), before) << c.name;

        target.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        SCOPED_TRACE (c.name);
        c.check (target);
        expectTreeMirrorsEngine (target, c.name);
    }
}

// Byte damage of every kind, at random places: each block is refused whole or applied, and an
// applied one gives a state that restores to itself.
TEST (HostState, MutatedBlocksAreRefusedOrAppliedWhole)
{
    TulvexProcessor source;
    makeBusy (source);
    const auto valid = stateBlock (source);

    TulvexProcessor processor;
    // Prepared once so processBlock can run after each round's restore.
    processor.prepareToPlay (48000.0, 128);
    juce::Random random (2024);

    for (int round = 0; round < 60; ++round)
    {
        auto bytes = valid;
        const auto size = (int) bytes.getSize();
        // Rounds rotate through four damages: truncation to a random length, eight random byte
        // overwrites, eight XML or number syntax characters past the header, and removal of up to
        // 199 bytes at a random offset.
        switch (round % 4)
        {
            case 0: bytes.setSize ((size_t) random.nextInt (size)); break;
            case 1:
                for (int k = 0; k < 8; ++k)
                    bytes[random.nextInt (size)] = (char) random.nextInt (256);
                break;
            case 2:
                for (int k = 0; k < 8; ++k)
                    bytes[8 + random.nextInt (size - 9)] = "<>\"/=,:@ 0-9"[random.nextInt (12)];
                break;
            default: bytes.removeSection ((size_t) random.nextInt (size), (size_t) random.nextInt (200)); break;
        }

        // Reloading the valid state first makes each round independent of what the last round
        // applied.
        processor.setStateInformation (valid.getData(), (int) valid.getSize());
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        const auto taken = stateBlock (processor);
        // Whatever the damaged block left must re-save to the same bytes, so a half-applied state
        // would show here.
        processor.setStateInformation (taken.getData(), (int) taken.getSize());
        ASSERT_EQ (stateBlock (processor), taken) << "round " << round;
        expectTreeMirrorsEngine (processor, "round " + std::to_string (round));

        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        // Even an oddly applied state must render only finite samples.
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "round " << round;
    }
}

} // namespace
} // namespace tulvex::test
