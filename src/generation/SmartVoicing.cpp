/*
 * Moves the sound of every racked module toward one of five sound ideas drawn from the seed.
 * Modules keyed osc, atl, pdx, cas, env, rev and dly get targets from the idea, the tempo and
 * their own pitch or clock rate. seq and rot stages may also get a short melodic figure. Knobs
 * carries the processor, the blend amount and the skip set into every helper. One random stream is
 * read in rack order, so the rack order and each helper's draw count fix what a seed produces.
 */
#include "generation/SmartVoicing.h"

#include "dsp/MusicTables.h"
#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/SoundDirection.h"

#include <cmath>

namespace tulvex
{

namespace
{
// XORed with the seed, so this stream is not the one the plain seed would give.
constexpr juce::int64 smartStreamKey = 0x534D4152;
// Modulator-to-carrier frequency ratios for audio-rate modulators.
constexpr std::array<float, 6> oscillatorRatios { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
constexpr std::array<float, 4> paradoxRatios { 0.5f, 1.0f, 1.5f, 2.0f };

// The knobs of one call: every write honours the skip set, moves blend by `amount`.
struct Knobs
{
    TulvexProcessor& processor;
    float amount;
    const std::set<juce::String>& skip;

    // Null for an unknown ID and for a float parameter in the skip set. Parameters of other kinds
    // are written even when their ID is in the skip set.
    juce::RangedAudioParameter* writable (const juce::String& id) const
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            return nullptr;
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && skip.count (id) > 0)
            return nullptr;
        return parameter;
    }

    // Blends in normalised 0..1 space: the target is converted and clamped, then the value moves
    // `amount` of the way. E.g. now 0.2, target 0.8 and amount 0.5 give 0.5; an amount of 1 lands
    // on the target.
    void move (const juce::String& id, float target) const
    {
        if (auto* parameter = writable (id))
        {
            const auto wanted = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (target));
            const auto now = parameter->getValue();
            tulvex::setHeldValueNotifyingHost (*parameter, juce::jlimit (0.0f, 1.0f, now + (wanted - now) * amount));
        }
    }

    // Writes the target in full, ignoring amount, so writeFigure's chosen steps get their exact
    // voltage.
    void set (const juce::String& id, float target) const
    {
        if (auto* parameter = writable (id))
            tulvex::setHeldValueNotifyingHost (*parameter,
                                               juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (target)));
    }

    // The fallback is used only when the ID has no parameter.
    float raw (const juce::String& id, float fallback) const
    {
        if (auto* value = processor.parameters.getRawParameterValue (id))
            return value->load();
        return fallback;
    }

    // 2^(transpose / 12) x coarse of an oscillator key.
    float pitch (const juce::String& key) const
    {
        // E.g. a transpose of 12 doubles the coarse value: 261.6256 becomes 523.25.
        return std::pow (2.0f, raw (key + ".transpose", 0.0f) / 12.0f) * raw (key + ".coarse", 261.6256f);
    }
};

int noteCountOf (int scale)
{
    // Clamps the index into the scale table first.
    return (int) scaleTable[(size_t) juce::jlimit (0, (int) scaleTable.size() - 1, scale)].count;
}

void voiceOscillator (const Knobs& knobs, juce::Random& rng, const juce::String& key, int idea, float beat)
{
    const auto& sound = soundIdeas()[(size_t) idea];
    // k is drawn on every call, even when the modulator runs as an LFO and draws once more. The
    // timbre draw is skipped for idea 2, so the number of draws per oscillator varies.
    const auto k = rng.nextInt (6);
    const auto f = knobs.pitch (key);
    // A modulator below audio rate runs as an LFO: a cycle of 2 to 8 beats.
    if (knobs.raw (key + ".modfreq", 1.0f) < 20.0f)
        knobs.move (key + ".modfreq", 1.0f / ((float) (rng.nextInt (7) + 2) * beat));
    else
        knobs.move (key + ".modfreq", f * oscillatorRatios[(size_t) k]);
    knobs.move (key + ".modindex", sound.modIndex);
    knobs.move (key + ".sym", 4.0f + 2.0f * rng.nextFloat());
    knobs.move (key + ".timbre", idea == 2 ? 6.0f : 2.0f + 3.0f * rng.nextFloat());
}

void voiceAtlas (const Knobs& knobs, juce::Random& rng, const juce::String& key, int idea)
{
    knobs.move (key + ".timbre", idea == 2 ? 5.2f : 2.3f + 2.4f * rng.nextFloat());
    knobs.move (key + ".colour", idea == 3 ? 4.8f : 2.0f + 3.0f * rng.nextFloat());
    knobs.move (key + ".timbreCv", 0.15f + 0.15f * rng.nextFloat());
    knobs.move (key + ".colourCv", 0.1f + 0.15f * rng.nextFloat());
}

void voiceParadox (const Knobs& knobs, juce::Random& rng, const juce::String& key, int idea, float beat)
{
    const auto& sound = soundIdeas()[(size_t) idea];
    const auto range = knobs.raw (key + ".range", 0.0f);
    const auto track = knobs.raw (key + ".track", 0.0f);
    const auto f = knobs.pitch (key);
    // With range above 0.5, the modulator frequency is 108 divided by a span of 2 to 6 beats.
    // Otherwise it is a ratio of 440 when track is on, or a ratio of the module's own pitch.
    if (range > 0.5f)
    {
        knobs.move (key + ".modfreq", 108.0f / ((float) (rng.nextInt (5) + 2) * beat));
    }
    else
    {
        const auto base = track > 0.5f ? 440.0f : f;
        knobs.move (key + ".modfreq", base * paradoxRatios[(size_t) rng.nextInt (4)]);
    }
    knobs.move (key + ".warp", idea == 2 ? 1.8f : 0.3f + 0.8f * rng.nextFloat());
    knobs.move (key + ".morph", 2.0f + 5.0f * rng.nextFloat());
    // E.g. a modIndex of 3 gives 1.05; the result stays within 0.2..2.2.
    knobs.move (key + ".index", juce::jlimit (0.2f, 2.2f, sound.modIndex * 0.35f));
}

void voiceCascade (const Knobs& knobs, const juce::String& key, int idea)
{
    for (int n = 1; n <= 2; ++n)
    {
        const auto filter = key + juce::String (n);
        const auto mode = (int) knobs.raw (filter + ".mode", 0.0f);
        // Cutoffs for filters 1 and 2: mode 2 gives 220, mode 1 gives 1100, mode 3 gives 1800 and
        // 2700, and any other mode 2800 and 3800. Mode 3 also gets zero resonance.
        const auto cutoff = mode == 2   ? 220.0f
                            : mode == 1 ? 1100.0f
                            : mode == 3 ? 900.0f * (float) n + 900.0f
                                        : 1000.0f * (float) n + 1800.0f;
        knobs.move (filter + ".cutoff", cutoff);
        knobs.move (filter + ".resonance", mode == 3 ? 0.0f : idea == 2 ? 3.8f : 1.8f);
        knobs.move (filter + ".drive", idea == 2 ? 2.0f : 1.0f);
    }
}

// The rate knob of the clock behind a cable's source, or empty when the source is no clock.
juce::String clockRateOf (const juce::String& source, int port)
{
    // seq outputs from port 2 up follow channel B, so their rate is B's.
    if (source.startsWith ("seq"))
        return source + (port >= 2 ? "B.rate" : "A.rate");
    if (source.startsWith ("rot") || source.startsWith ("pen"))
        return source + ".rate";
    return {};
}

void fitEnvelopes (const Knobs& knobs, const std::vector<Cable>& cables, const juce::String& key, int idea, float beat)
{
    const auto& sound = soundIdeas()[(size_t) idea];
    const auto module = knobs.processor.moduleIndexForKey (key);
    // Channel n listens on input n - 1, and only cables from a clock-type source count. Every such
    // cable into the same input moves the channel again, so with amount below 1 each later cable
    // pulls further.
    for (int n = 1; n <= 4; ++n)
        for (const auto& cable : cables)
        {
            if (cable.dstModule != module || cable.dstPort != n - 1)
                continue;
            const auto rateId = clockRateOf (knobs.processor.moduleKeyForIndex (cable.srcModule), cable.srcPort);
            if (rateId.isEmpty())
                continue;
            const auto rate = knobs.raw (rateId, 1.0f / beat);
            // The rate is floored at 0.1, which caps the period at 10 s. E.g. a rate of 4 gives
            // 0.25 s; attack and decay are that period times the idea's factors, then clamped.
            const auto period = 1.0f / juce::jmax (rate, 0.1f);
            const auto channel = key + juce::String (n);
            knobs.move (channel + ".attack", juce::jlimit (0.0005f, 0.5f, period * sound.attack));
            knobs.move (channel + ".decay", juce::jlimit (0.025f, 4.0f, period * sound.decay));
        }
}

void voiceReverb (const Knobs& knobs, const juce::String& key, int idea)
{
    const auto& sound = soundIdeas()[(size_t) idea];
    knobs.move (key + ".mix", sound.effectMix);
    knobs.move (key + ".decay", sound.reverbDecay);
    knobs.move (key + ".damp", idea == 2 ? 5500.0f : 2800.0f);
}

void voiceDelay (const Knobs& knobs, const juce::String& key, int idea, float beat)
{
    knobs.move (key + ".mix", soundIdeas()[(size_t) idea].effectMix);
    knobs.move (key + ".fb", idea == 3 ? 0.42f : 0.23f);
    // Delay times are set only when sync is off: 0.75 and 1 beat, e.g. 0.375 and 0.5 s at 120 BPM.
    if (knobs.raw (key + ".sync", 0.0f) < 0.5f)
    {
        knobs.move (key + ".timeA", 0.75f * beat);
        knobs.move (key + ".timeB", beat);
    }
}

// Steps in the second octave of the channel's own scale, each set with chance `amount`.
void writeFigure (const Knobs& knobs, juce::Random& rng, const juce::String& prefix, int channel, int stages,
                  const std::array<int, 8>& figure)
{
    // The channel's own scale knob, rounded, sets the note count, so each figure follows its
    // channel's scale.
    const auto n = juce::jmax (1, noteCountOf ((int) std::lround (knobs.raw (prefix + ".scale", 11.0f))));
    for (int s = 1; s <= stages; ++s)
    {
        // One draw per stage, even when the stage is skipped. A stage is written only when its
        // draw is at most amount.
        if (rng.nextFloat() > knobs.amount)
            continue;
        // An offset of 4 per channel starts channel B halfway through the figure. The modulo keeps
        // the degree within 0..n, and adding n lifts it an octave with the same voltage rule as
        // degreeVoltage.
        const auto degree = figure[(size_t) ((s - 1 + 4 * channel) % 8)] % (n + 1);
        knobs.set (prefix + ".s" + juce::String (s), ((float) (n + degree) + 0.25f) * 10.0f / (3.0f * (float) n));
    }
}
} // namespace

const std::array<SoundIdea, 5>& soundIdeas()
{
    // Five ideas, matching the nextInt (5) draw in smartVoicing; the table is built once, on first
    // use.
    static const std::array<SoundIdea, 5> ideas { {
        { "Plucked glass", 0.008f, 0.55f, 1.5f, 0.16f, 1.2f },
        { "Warm pulse", 0.02f, 0.8f, 0.8f, 0.09f, 0.7f },
        { "Metallic motion", 0.004f, 0.35f, 3.0f, 0.2f, 2.0f },
        { "Breathing texture", 0.3f, 1.8f, 1.8f, 0.3f, 4.0f },
        { "Dry mechanism", 0.002f, 0.24f, 2.4f, 0.04f, 0.4f },
    } };
    return ideas;
}

void smartVoicing (TulvexProcessor& processor, int seed, float amount, bool reknob, const std::set<juce::String>& skip)
{
    auto root = processor.parameters.state;
    // A zero, negative or NaN amount clears the idea setting and changes nothing else.
    if (! (amount > 0.0f))
    {
        root.removeProperty (settings::smartIdea.name, nullptr);
        return;
    }

    juce::Random rng ((juce::int64) seed ^ smartStreamKey);
    // Two draws are discarded before any is used.
    rng.nextInt();
    rng.nextInt();

    const auto direction = effectiveSoundDirection (root);
    const auto idea = rng.nextInt (5);
    auto tempo = (float) settings::readSetting (root, settings::generationTempo);
    // A tempo of zero or below reads as 100 BPM; others are held to 40..220. beat is the beat
    // length in seconds.
    tempo = tempo <= 0.0f ? 100.0f : juce::jlimit (40.0f, 220.0f, tempo);
    const auto beat = 60.0f / tempo;
    const auto cables = processor.copyCables();

    const auto noteCount = juce::jmax (1, noteCountOf (settings::readSetting (root, settings::soundScale)));
    // Figure degrees: lo2 and lo4 are capped at the last note of small scales (n = 3 gives 2 and
    // 2), r can be any degree, and the last step is the root or its octave.
    const auto lo2 = juce::jmin (noteCount - 1, 2);
    const auto lo4 = juce::jmin (noteCount - 1, 4);
    const auto a = rng.nextBool() ? lo2 : lo4;
    const auto r = rng.nextInt (noteCount);
    const auto last = rng.nextBool() ? 0 : noteCount;
    const std::array<int, 8> figure { 0, a, lo2, r, 0, a, lo4, last };

    // Amounts above 1 are capped at 1.
    const Knobs knobs { processor, juce::jmin (amount, 1.0f), skip };
    const bool arrangement = settings::readSetting (root, settings::smartArrangement);
    // Step figures are written only in directions 1 and 3, and not on a re-knob with arrangement
    // on. Envelopes are fitted only when not re-knobbing.
    const bool steps = (direction == 1 || direction == 3) && ! (reknob && arrangement);

    for (const auto& entry : processor.getRackEntries())
    {
        const auto& key = entry.key;
        if (key.startsWith ("osc"))
            voiceOscillator (knobs, rng, key, idea, beat);
        else if (key.startsWith ("atl"))
            voiceAtlas (knobs, rng, key, idea);
        else if (key.startsWith ("pdx"))
            voiceParadox (knobs, rng, key, idea, beat);
        else if (key.startsWith ("cas"))
            voiceCascade (knobs, key, idea);
        else if (key.startsWith ("env"))
        {
            if (! reknob)
                fitEnvelopes (knobs, cables, key, idea, beat);
        }
        else if (key.startsWith ("rev"))
            voiceReverb (knobs, key, idea);
        else if (key.startsWith ("dly"))
            voiceDelay (knobs, key, idea, beat);
        else if (key.startsWith ("seq"))
        {
            if (steps)
            {
                writeFigure (knobs, rng, key + "A", 0, 16, figure);
                writeFigure (knobs, rng, key + "B", 1, 16, figure);
            }
        }
        else if (key.startsWith ("rot"))
        {
            if (steps)
                writeFigure (knobs, rng, key, 0, 12, figure);
        }
    }

    // A re-knob with arrangement on keeps the existing idea setting.
    if (! (reknob && arrangement))
        settings::writeSetting (root, settings::smartIdea, juce::String (soundIdeas()[(size_t) idea].name));
}

} // namespace tulvex
