#include "engine/TulvexProcessor.h"
#include "generation/PercussionVoice.h"
#include "generation/RepatchTestSupport.h"
#include "generation/VoiceShaping.h"
#include "library/LibraryTestSupport.h"
#include "modules/UncertaintyDrive.h"
#include "modules/WaveformReactor.h"

namespace
{
using tulvex::test::knobValues;

class VoiceShaping : public tulvex::test::TemporaryHome
{
};

// The noise voice is voiced like any other oscillator voice: its draws are made, so every later
// draw of the main stream stays where the rule puts it, and the writes it cannot take (a noise
// module has none of an oscillator's knobs) are skipped.
TEST_F (VoiceShaping, TheNoiseVoiceDrawsLikeAnOscillatorVoiceButWritesNothing)
{
    constexpr int brush = 8, punch = 1;
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, int>> voices; // type and design (-1: none)
        int draws;                                       // by the voicing rule
    };
    // A designed voice draws its frequency spread, timbre and modulation index; a first voice
    // without a design draws only its modulation frequency.
    const Case cases[] {
        { "drum then noise", { { "osc", punch }, { "sou", brush } }, 3 + 3 },
        { "noise alone, designed", { { "sou", brush } }, 3 },
        { "noise alone, plain", { { "sou", -1 } }, 1 },
    };

    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        processor.setRackModules ({ { "osc1", 0 }, { "souA", 1 }, { "out", 2 } });
        tulvex::RepatchRun run;
        run.direction = 2;
        run.rhythmDirection = run.musical = true;
        run.palette = 4;
        run.rng = juce::Random (987654321);
        for (const auto& [type, design] : c.voices)
        {
            const auto module = processor.moduleIndexForKey (juce::String (type) == "osc" ? "osc1" : "souA");
            run.voices.push_back (
                { type, module, 1, juce::String (type) == "osc" ? 0 : -1, juce::String (type) == "osc" ? 1 : -1 });
            run.voiceDesign.push_back (design >= 0 ? &tulvex::percussionVoice (design) : nullptr);
        }

        const auto before = knobValues (processor);
        tulvex::voiceOscillators (run, processor);

        juce::Random expected (987654321);
        for (int d = 0; d < c.draws; ++d)
            expected.nextInt();
        EXPECT_EQ (run.rng.getSeed(), expected.getSeed()) << c.name;

        // No knob of the drive moved.
        const auto after = knobValues (processor);
        for (const auto& [id, value] : before)
        {
            if (id.startsWith ("souA"))
            {
                EXPECT_EQ (after.at (id), value) << c.name << " " << id;
            }
        }
    }
}

} // namespace
