/*
 * Gives the current rack new knob settings while its modules and cables stay as they are.
 * runReknob reads the REKNOB settings from the processor's state tree and builds a keep set with
 * reknobKeepSet from the animator locks, level knobs, utility-bay audio-path channels and, in a
 * melodic direction, pitch and timing knobs. It passes that set, the rack keys and the amount to
 * varyKnobs and then smartVoicing. Last it marks the patch idea as "reknobbed", resets animation
 * targets and notifies listeners.
 */
#include "generation/Reknob.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "generation/SoundDirection.h"

namespace tulvex
{

std::set<juce::String> loadKnobSet (const juce::ValueTree& root, bool useLocks)
{
    // With locks off the animator selection counts for nothing, so only the level, bay and musical
    // rules keep knobs.
    return useLocks ? readKnobSet (root) : std::set<juce::String>();
}

std::set<juce::String> reknobKeepSet (TulvexProcessor& processor, const std::set<juce::String>& lockSet,
                                      bool melodicDir)
{
    const bool arrangement = settings::readSetting (processor.parameters.state, settings::smartArrangement);
    const auto endsWithAny = [] (const juce::String& id, std::initializer_list<const char*> endings) {
        for (const auto* ending : endings)
            if (id.endsWith (ending))
                return true;
        return false;
    };

    std::set<juce::String> keep;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();
        // Locks apply only to float parameters: a choice or bool ID in lockSet is still varied
        // unless another rule keeps it.
        const bool locked = dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr && lockSet.count (id) > 0;
        // ".lev" is a substring test, so an ID holding ".lev" anywhere counts as a level knob, not
        // just one that ends with it.
        const bool level = endsWithAny (id, { ".level", ".master", ".gain", ".mix" }) || id.contains (".lev");
        // Only channels 3 and 4, knobs 1 and 2, of the "mm" bays: an ID ending "4.k2" is kept, one
        // ending "3.k3" or "5.k1" is not.
        const bool audioPathBay = id.startsWith ("mm") && endsWithAny (id, { "3.k1", "3.k2", "4.k1", "4.k2" });
        // Outside a melodic direction nothing is kept as musical. With "smartArrangement" on,
        // every seq, rot and pen ID is kept whatever its suffix.
        const bool musical =
            melodicDir
            && ((arrangement && (id.startsWith ("seq") || id.startsWith ("rot") || id.startsWith ("pen")))
                || endsWithAny (id, { ".coarse", ".fine", ".transpose", ".moddest", ".root", ".scale", ".quant",
                                      ".rate", ".attack", ".decay", ".glide" }));
        if (locked || level || audioPathBay || musical)
            keep.insert (id);
    }
    return keep;
}

juce::String runReknob (TulvexProcessor& processor, int seed)
{
    auto root = processor.parameters.state;
    // The int seed widens to int64 and seeds the stream that varyKnobs draws from.
    juce::Random rng ((juce::int64) seed);
    juce::StringArray keys;
    for (const auto& entry : processor.getRackEntries())
        keys.add (entry.key);

    const auto lockSet = loadKnobSet (root, settings::readSetting (root, settings::rkUseAnimLocks));
    // Any direction above 0 counts as melodic and switches on the musical keep rule.
    const auto melodicDir = effectiveSoundDirection (root) > 0;
    const auto keep = reknobKeepSet (processor, lockSet, melodicDir);
    // rkMelodic goes to varyKnobs as its own flag and does not change the keep set.
    const bool melodic = settings::readSetting (root, settings::rkMelodic);
    const auto amount = (float) settings::readSetting (root, settings::rkAmount);

    processor.varyKnobs (rng, keys, amount, melodic, keep);
    // smartVoicing gets the seed rather than the generator, the same amount and keep set, and true
    // for its third argument, where the repatch pipeline passes false.
    processor.smartVoicing (seed, amount, true, keep);

    // The name is only read, never written, so the caller gets back the patch name as it was.
    const auto name = root["patchName"].toString();
    root.setProperty ("patchIdea", "reknobbed", nullptr);
    processor.resetAnimationTargets();
    // Listeners hear of the change only after every knob write and the animation reset have
    // finished.
    processor.notifyStateChanged();
    return name;
}

} // namespace tulvex
