// libFuzzer target for the host state restore. Every input is handed to setStateInformation
// twice: as it is (the block layer: header, length, text) and wrapped in a valid header (so the
// fuzzer reaches the XML and the tree directly). Whatever was accepted must restore to itself
// and render finite audio; text our own state reader takes must give the tree JUCE's parser
// gives; anything else aborts, which libFuzzer reports with the input.

#include "engine/StateBlockWriter.h"
#include "engine/StateInput.h"
#include "engine/StateTextReader.h"
#include "engine/TulvexProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int blockSize = 64;

// One processor for the whole run; it counts the restores it accepted (each one notifies).
struct Harness
{
    Harness()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (initial);
        processor.onStateChanged = [this] { ++accepted; };
    }

    juce::ScopedJuceInitialiser_GUI juce; // this thread is the message thread
    TulvexProcessor processor;
    juce::MemoryBlock initial;
    int accepted = 0;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

juce::MemoryBlock withHeader (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) size); // little-endian
    out.write (data, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}

// A refused block changes nothing, so only an accepted one is checked, and afterwards the
// processor goes back to the initial state: every input starts from the same state and a
// finding reproduces on its own.
void restoreAndCheck (Harness& h, const void* data, int size)
{
    auto& processor = h.processor;
    const auto acceptedBefore = h.accepted;
    processor.setStateInformation (data, size);
    if (h.accepted == acceptedBefore)
        return;

    juce::MemoryBlock taken;
    processor.getStateInformation (taken);
    processor.setStateInformation (taken.getData(), (int) taken.getSize());
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    check (again == taken);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            check (std::isfinite (buffer.getSample (ch, i)));

    processor.setStateInformation (h.initial.getData(), (int) h.initial.getSize());
}

// Text our reader takes is text JUCE's parser reads to the same tree.
void compareReaders (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto length = strnlen (text, size);
    tulvex::StateTextDocument document;
    if (! tulvex::readStateText (text, length, document, tulvex::maxStateNesting))
        return;

    const auto xml = tulvex::parseStateText (juce::String::fromUTF8 (text, (int) length));
    check (xml != nullptr);
    juce::MemoryBlock ours, juces;
    tulvex::writeStateBlock (tulvex::stateTreeFromDocument (document, "PARAMS"), ours);
    tulvex::writeStateBlock (tulvex::stateTreeFromXml (*xml, "PARAMS"), juces);
    check (ours == juces);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    compareReaders (data, size);

    auto& h = harness();
    restoreAndCheck (h, data, (int) size);

    const auto wrapped = withHeader (data, size);
    restoreAndCheck (h, wrapped.getData(), (int) wrapped.getSize());
    return 0;
}
