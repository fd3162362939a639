// Parameter values of a state being restored: the PARAMs a state lacks, values from outside
// checked and clamped, and every parameter made to report exactly its restored value.

#include "engine/HeldValueNotification.h"
#include "engine/ReportingInput.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"

namespace
{
float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The sequencer step parameters in the order a state that lacks them gets them back, each with
// its default (older patches saved neither).
std::vector<std::pair<juce::String, float>> sequencerStepDefaults()
{
    constexpr int flightPaths = 12, orbits = 12, flightPathStages = 16, orbitStages = 12;
    const char* const channels[] { "A", "B" };
    std::vector<std::pair<juce::String, float>> steps;

    for (int i = 0; i < flightPaths; ++i)
        for (auto* letter : channels)
            steps.emplace_back (TulvexProcessor::seqKey (i) + letter + ".gate", 0.0f);
    for (int i = 0; i < orbits; ++i)
        steps.emplace_back (TulvexProcessor::rotKey (i) + ".gate", 0.0f);
    for (int i = 0; i < flightPaths; ++i)
        for (auto* letter : channels)
            for (int n = 1; n <= flightPathStages; ++n)
                steps.emplace_back (TulvexProcessor::seqKey (i) + letter + ".play" + juce::String (n), 1.0f);
    for (int i = 0; i < orbits; ++i)
        for (int n = 1; n <= orbitStages; ++n)
            steps.emplace_back (TulvexProcessor::rotKey (i) + ".play" + juce::String (n), 1.0f);
    return steps;
}

juce::ValueTree paramChild (const juce::String& id, float value)
{
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", id, nullptr);
    param.setProperty ("value", value, nullptr);
    return param;
}

// Sets a parameter so that the plain value it reports, the one the state writes back, is
// exactly `plain`. A parameter stores the plain value of a normalised one and reports it
// through one more normalisation, which a skewed range does not always return unchanged.
// Without an exact match the plain value's own normalised value is used.
void setReportedValue (juce::RangedAudioParameter& parameter, float plain)
{
    const auto reportedFor = [&] (float normalised) {
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
    };
    auto chosen = parameter.convertTo0to1 (plain);
    if (reportedFor (chosen) != plain)
        chosen = tulvex::reportingInput (reportedFor, plain, chosen);

    tulvex::setHeldValueNotifyingHost (parameter, chosen);
}
} // namespace

// Values from outside: one that is not finite keeps the parameter where it is, and every one is
// clamped to its parameter's range. A parameter the state does not name is appended: the
// sequencer step parameters with their defaults (in that order, first), every other one with
// its current value, so it keeps it. Returns each parameter with the value the tree gives it,
// in tree order. A state we wrote lists its PARAMs in parameter order, which is matched without
// a lookup.
std::vector<std::pair<juce::RangedAudioParameter*, float>>
TulvexProcessor::prepareParameterInput (juce::ValueTree& root)
{
    const auto& all = getParameters();
    const auto rangedAt = [&] (int index) { return static_cast<juce::RangedAudioParameter*> (all[index]); };
    std::vector<char> named ((size_t) all.size(), 0);
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    int next = 0;

    for (auto child : root)
    {
        if (! child.hasProperty ("id"))
            continue;

        const auto id = child["id"].toString();
        juce::RangedAudioParameter* parameter = nullptr;
        if (next < all.size() && rangedAt (next)->paramID == id)
            parameter = rangedAt (next++);
        else
            parameter = parameters.getParameter (id);

        if (parameter == nullptr)
            continue;

        named[(size_t) parameter->getParameterIndex()] = 1;
        if (! child.hasType ("PARAM"))
            continue;

        // A PARAM without a value gets the default, written into it so it is not saved without
        // one (the parameter state would give the same).
        if (! child.hasProperty ("value"))
        {
            const auto fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
            child.setProperty ("value", fallback, nullptr);
            values.emplace_back (parameter, fallback);
            continue;
        }

        const auto value = tulvex::readFiniteNumber (child["value"]);
        if (! value)
        {
            child.setProperty ("value", plainValue (*parameter), nullptr);
            values.emplace_back (parameter, plainValue (*parameter));
            continue;
        }

        const auto& range = parameter->getNormalisableRange();
        const auto clamped = juce::jlimit ((double) range.start, (double) range.end, *value);
        if (clamped != *value)
            child.setProperty ("value", (float) clamped, nullptr);
        values.emplace_back (parameter, (float) clamped);
    }

    static const auto stepDefaults = sequencerStepDefaults();
    for (const auto& [id, value] : stepDefaults)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || named[(size_t) parameter->getParameterIndex()] != 0)
            continue;

        named[(size_t) parameter->getParameterIndex()] = 1;
        root.appendChild (paramChild (id, value), nullptr);
        values.emplace_back (parameter, value);
    }

    for (int i = 0; i < all.size(); ++i)
        if (named[(size_t) i] == 0)
            root.appendChild (paramChild (rangedAt (i)->paramID, plainValue (*rangedAt (i))), nullptr);

    return values;
}

// After the parameter state took the tree. The parameter state may report (and write back) a
// value a rounding step away from the one its PARAM gave, and it leaves a parameter alone when
// its plain value is unchanged, so a switch the host set to 0.3 (off) would still read 0.3
// after restoring off; each such parameter is set again, to read back the normalised value of
// the given plain value. Nothing here writes the tree: a restore from a host thread writes the
// live tree only through replaceState, under the parameter state's own lock.
void TulvexProcessor::settleParameterValues (const std::vector<std::pair<juce::RangedAudioParameter*, float>>& values)
{
    for (const auto& [parameter, value] : values)
        if (plainValue (*parameter) != value || parameter->getValue() != parameter->convertTo0to1 (value))
            setReportedValue (*parameter, value);
}
