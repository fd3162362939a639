/*
 * Classifies parameters for the automatic knob movers by their type and ID text: which may move,
 * which normalised window each stays in, and which are sequencer stages. Every decision rests on
 * suffix or substring matches against the parameter ID.
 */
#include "generation/KnobRules.h"

namespace tulvex
{

bool isMovableKnob (const juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (parameter) != nullptr)
        return true;
    const auto* integer = dynamic_cast<const juce::AudioParameterInt*> (parameter);
    return integer != nullptr && integer->getParameterID().endsWith (".transpose");
}

juce::StringArray movableKnobIds (const juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    // Float and integer parameters both derive from RangedAudioParameter, so the cast below
    // succeeds for every parameter isMovableKnob lets through.
    for (auto* parameter : processor.getParameters())
        if (isMovableKnob (parameter))
            ids.add (dynamic_cast<const juce::RangedAudioParameter*> (parameter)->getParameterID());
    return ids;
}

KnobWindow knobWindowFor (const juce::String& id)
{
    struct Row
    {
        const char* suffix;
        KnobWindow window;
    };
    static const Row rows[] = {
        { ".level", { 0.35f, 1.0f } },    { ".master", { 0.35f, 1.0f } },     { ".mix", { 0.35f, 1.0f } },
        { ".gain", { 0.35f, 1.0f } },     { ".attack", { 0.0f, 0.35f } },     { ".decay", { 0.12f, 1.0f } },
        { ".freq", { 0.15f, 0.85f } },    { ".frequency", { 0.15f, 0.85f } }, { ".coarse", { 0.15f, 0.85f } },
        { ".cutoff", { 0.15f, 0.85f } },  { ".shift", { 0.0f, 0.3f } },       { ".q", { 0.0f, 0.8f } },
        { ".resonance", { 0.0f, 0.8f } }, { ".morph", { 0.0f, 0.7f } },       { ".rate", { 0.15f, 1.0f } },
        { ".density", { 0.35f, 1.0f } },
    };

    // ".level" and any ".lev" share one window, so their order among the level rows is moot.
    if (id.contains (".lev"))
        return { 0.35f, 1.0f };
    // The first row whose suffix ends the ID wins, and ".freq" does not match "...frequency",
    // hence both rows. An ID like "x.cutoff" gets 0.15..0.85, and an ID with no match gets the
    // full 0..1 window.
    for (const auto& row : rows)
        if (id.endsWith (row.suffix))
            return row.window;
    return {};
}

bool isSequencerStage (const juce::String& id)
{
    for (auto at = id.indexOf (".s"); at >= 0; at = id.indexOf (at + 1, ".s"))
        if (juce::CharacterFunctions::isDigit (id[at + 2]))
            return true;
    return false;
}

} // namespace tulvex
