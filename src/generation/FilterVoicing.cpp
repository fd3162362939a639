/*
 * Chooses new settings for every racked Cascade and Paradox module, writing plain values through
 * each parameter's range mapping. For Cascades, minPitchFeeding walks the cable graph backwards
 * from a filter input to the oscillators that feed it, and the cutoff is set as a multiple of the
 * lowest such pitch. Values are read from the parameters' raw atomic values. Float parameters
 * named in skip are left alone, but choice and switch values are still written. Draws come from
 * rng in a fixed order, so reordering writes changes every later value.
 */
#include "generation/FilterVoicing.h"

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/RandomDraw.h"

#include <cmath>

namespace tulvex
{

namespace
{
float rawValue (const TulvexProcessor& processor, const juce::String& id, float fallback)
{
    // The fallback is used only when no parameter has this id.
    if (auto* raw = processor.parameters.getRawParameterValue (id))
        return raw->load();
    return fallback;
}

// 2^((transpose + fine) / 12) x coarse, from the raw values of an oscillator key.
double oscillatorPitch (const TulvexProcessor& processor, const juce::String& key)
{
    const auto semitones = rawValue (processor, key + ".transpose", 0.0f) + rawValue (processor, key + ".fine", 0.0f);
    // Transpose 12, fine 0 and coarse 220 give 440. With none of the three parameters present the
    // result is 261.6256.
    return std::pow (2.0, semitones / 12.0) * rawValue (processor, key + ".coarse", 261.6256f);
}

bool startsWithAny (const juce::String& key, std::initializer_list<const char*> prefixes)
{
    for (auto* prefix : prefixes)
        if (key.startsWith (prefix))
            return true;
    return false;
}

// A plain-value write through the range mapping; a missing parameter, or a float one in
// `skip`, is left alone.
void writePlain (TulvexProcessor& processor, const juce::String& id, float value, const std::set<juce::String>& skip)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && skip.count (id) > 0)
        return;
    // The plain value is mapped into the parameter's 0..1 range first, so callers pass Hz or an
    // index directly.
    tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

int currentIndex (const TulvexProcessor& processor, const juce::String& id)
{
    // Truncates the raw value, so choice and switch parameters read back as their index.
    return (int) rawValue (processor, id, 0.0f);
}

// One of 0..count-1 other than the excluded values.
int drawOther (juce::Random& rng, int count, std::initializer_list<int> excluded)
{
    std::vector<int> choices;
    for (int i = 0; i < count; ++i)
        if (std::find (excluded.begin(), excluded.end(), i) == excluded.end())
            choices.push_back (i);
    // When every value is excluded, no draw is made and 0 is returned, even if 0 was excluded.
    return choices.empty() ? 0 : choices[(size_t) drawBelow (rng, (int) choices.size())];
}
} // namespace

double minPitchFeeding (int module, int input, const TulvexProcessor& processor, const std::vector<Cable>& cables)
{
    // A depth-first walk over (module, port) jacks; each jack is visited once, so cycles in the
    // patch still terminate.
    std::vector<std::pair<int, int>> stack { { module, input } };
    std::set<std::pair<int, int>> visited;
    auto lowest = -1.0;

    while (! stack.empty())
    {
        const auto jack = stack.back();
        stack.pop_back();
        if (! visited.insert (jack).second)
            continue;

        const auto key = processor.moduleKeyForIndex (jack.first);
        // Oscillator-type modules end their branch: their pitch counts, and nothing feeding them
        // is followed.
        if (startsWithAny (key, { "osc", "atl", "pdx", "tws" }))
        {
            const auto f = oscillatorPitch (processor, key);
            lowest = lowest < 0.0 ? f : juce::jmin (lowest, f);
            continue;
        }

        // For channel modules, a cable is followed only when its destination port equals the port
        // reached, so channel n's output traces back through input n alone. Any other module is
        // traced through all its inputs.
        const auto perChannel = startsWithAny (key, { "lpg", "flt", "cas", "dly" });
        for (const auto& cable : cables)
        {
            if (cable.dstModule != jack.first || (perChannel && cable.dstPort != jack.second))
                continue;
            const auto* source = processor.graph.getModule (cable.srcModule);
            // Only audio outputs are followed; cables from non-audio ports, unknown modules or
            // out-of-range ports are ignored.
            if (source == nullptr || ! juce::isPositiveAndBelow (cable.srcPort, (int) source->outputs.size())
                || source->outputs[(size_t) cable.srcPort].kind != PortKind::audio)
                continue;
            stack.push_back ({ cable.srcModule, cable.srcPort });
        }
    }

    // Oscillators at 40 Hz and 220 Hz give 40, which is clamped up to 55; no oscillator found
    // gives 330.
    return lowest < 0.0 ? 330.0 : juce::jlimit (55.0, 1500.0, lowest);
}

void voiceCascades (TulvexProcessor& processor, juce::Random& rng, bool melodic, const std::set<juce::String>& skip)
{
    const auto cables = processor.graph.getCables();

    for (const auto& key : processor.getRackModuleKeys())
    {
        if (! key.startsWith ("cas"))
            continue;
        const auto module = processor.moduleIndexForKey (key);

        for (int n = 1; n <= 2; ++n)
        {
            const auto prefix = key + juce::String (n);
            // Mode moves 1..3 steps from the current one, modulo 4, so it always changes: current
            // 2 with a draw of 1 gives (2+1+1)%4=0.
            const auto mode = (currentIndex (processor, prefix + ".mode") + drawBelow (rng, 3) + 1) % 4;
            // Cascade channel n is traced from input n-1 of the module.
            const auto f = minPitchFeeding (module, n - 1, processor, cables);
            const auto r = (double) rng.nextFloat();

            double cutoff = 0.0;
            switch (mode)
            {
                // Each mode scales the feeding pitch by its own factor and then clamps. Mode 1
                // with f=220 and r=0.5 gives 1.625*220=357.5 Hz.
                case 0: cutoff = juce::jlimit (280.0, 12000.0, (3.0 + r * ((melodic ? 12.0 : 18.0) - 3.0)) * f); break;
                case 1: cutoff = juce::jlimit (90.0, 5000.0, (0.85 + 1.55 * r) * f); break;
                case 2: cutoff = juce::jlimit (25.0, 850.0, (0.12 + 0.28 * r) * f); break;
                default: cutoff = juce::jlimit (180.0, 7000.0, (1.5 + 4.5 * r) * f); break;
            }
            writePlain (processor, prefix + ".mode", (float) mode, skip);
            writePlain (processor, prefix + ".cutoff", (float) cutoff, skip);

            // Mode 3 gets zero resonance without a draw; melodic runs cap resonance and drive
            // lower.
            const auto resonance = mode == 3 ? 0.0f : randomBetween (rng, 0.5f, melodic ? 2.2f : 3.2f);
            writePlain (processor, prefix + ".resonance", resonance, skip);
            writePlain (processor, prefix + ".drive", randomBetween (rng, 0.2f, melodic ? 1.2f : 2.0f), skip);

            // The CV magnitude is capped lowest for mode 2 and next lowest for mode 1, and its
            // sign is a coin flip.
            const auto most = mode == 2 ? 0.08f : (mode == 1 ? 0.12f : 0.18f);
            const auto magnitude = randomBetween (rng, 0.03f, most);
            writePlain (processor, prefix + ".cv", rng.nextBool() ? magnitude : -magnitude, skip);
        }
    }
}

void voiceParadoxes (TulvexProcessor& processor, juce::Random& rng, bool melodic, const std::set<juce::String>& skip)
{
    static constexpr const char* switchNames[] = { ".range", ".track", ".sync", ".pitchMod", ".warpMod", ".morphMod" };
    // Each row holds the six switch values in switchNames order; melodic runs choose only from the
    // first five rows.
    static constexpr int switchRows[6][6] = {
        { 1, 0, 0, 0, 1, 1 }, { 1, 0, 0, 0, 0, 1 }, { 0, 1, 0, 1, 0, 1 },
        { 0, 1, 1, 0, 1, 0 }, { 0, 1, 2, 0, 1, 1 }, { 0, 0, 0, 1, 1, 0 },
    };
    static constexpr float multipliers[] = { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f };

    for (const auto& key : processor.getRackModuleKeys())
    {
        if (! key.startsWith ("pdx"))
            continue;

        std::vector<int> candidates;
        // Rows equal to the current switch state are dropped. Since the rows are distinct, at most
        // one is dropped, candidates are never empty and at least one switch always changes.
        for (int row = 0; row < (melodic ? 5 : 6); ++row)
        {
            auto same = true;
            for (int s = 0; s < 6; ++s)
                same = same && currentIndex (processor, key + switchNames[s]) == switchRows[row][s];
            if (! same)
                candidates.push_back (row);
        }
        const auto row = candidates[(size_t) drawBelow (rng, (int) candidates.size())];
        for (int s = 0; s < 6; ++s)
            writePlain (processor, key + switchNames[s], (float) switchRows[row][s], skip);

        const auto tableCount = melodic ? 5 : 8;
        const auto tableA = drawOther (rng, tableCount, { currentIndex (processor, key + ".tableA") });
        // tableB excludes both its current value and the new tableA, so the two tables always
        // differ.
        const auto tableB = drawOther (rng, tableCount, { currentIndex (processor, key + ".tableB"), tableA });
        writePlain (processor, key + ".tableA", (float) tableA, skip);
        writePlain (processor, key + ".tableB", (float) tableB, skip);

        // Wave steps 1 or 2 places modulo 3, so it always changes.
        const auto wave = (currentIndex (processor, key + ".modwave") + 1 + drawBelow (rng, 2)) % 3;
        writePlain (processor, key + ".modwave", (float) wave, skip);

        // When the range switch is 1, the modulator runs at 27..160 Hz. Otherwise it is a multiple
        // of 440 Hz when track is 1, or of the module's own pitch when it is not.
        const auto lowRange = switchRows[row][0] == 1;
        float modFrequency;
        if (lowRange)
            modFrequency = 27.0f + 133.0f * rng.nextFloat();
        else
        {
            const auto base = switchRows[row][1] == 1 ? 440.0 : oscillatorPitch (processor, key);
            modFrequency = (float) (base * multipliers[drawBelow (rng, 5)]);
        }
        writePlain (processor, key + ".modfreq", modFrequency, skip);

        const auto index = lowRange ? randomBetween (rng, 0.6f, 2.2f)
                                    : (melodic ? randomBetween (rng, 0.15f, 0.65f) : randomBetween (rng, 0.3f, 1.8f));
        writePlain (processor, key + ".index", index, skip);
        writePlain (processor, key + ".warp", randomBetween (rng, 0.1f, melodic ? 1.2f : 2.5f), skip);
        writePlain (processor, key + ".morph", randomBetween (rng, 2.0f, 8.0f), skip);

        // FM amounts are drawn only for table indices 5 and above, which only non-melodic runs can
        // reach; other tables get 0 without a draw.
        writePlain (processor, key + ".fm", tableA >= 5 ? randomBetween (rng, -0.6f, 0.6f) : 0.0f, skip);
        writePlain (processor, key + ".modfm", tableB >= 5 ? randomBetween (rng, -0.6f, 0.6f) : 0.0f, skip);
    }
}

} // namespace tulvex
