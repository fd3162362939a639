/*
 * Black-box checks of what a generation leaves behind. Each entry in the cases table builds a
 * processor through makeGenerator with a soundDirection and runs repatch, smartVoicing or reknob
 * with fixed seeds. It then compares what is visible from outside: state texts such as
 * generationNotice, patchIdea and smartIdea, plain output levels and pans, the whole knob map, and
 * the serialized cabinet with its cables. One fixture test walks the table in order and labels
 * every failure with the case name. The helpers repatchRack, reknobbedWith and rackAndCables keep
 * the setup identical between runs, so any difference comes only from the call being tested.
 */
#include "generation/MusicTables.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"

#include <functional>
#include <map>

// What a person sees of a generation from outside: the texts it leaves, the output levels of a
// rhythmic patch, smart voicing switched off, and what Reknob keeps.
namespace
{
using tulvex::test::knobValues;
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;
using tulvex::test::stateText;

// Adds nothing to TemporaryHome; the single TEST_F below runs every case inside that base's setup
// and teardown.
class GenerationBlackBox : public tulvex::test::TemporaryHome
{
};

// The only values the Explore case accepts in smartIdea; the check uses exact, case-sensitive
// membership.
const juce::StringArray ideaNames { "Plucked glass", "Warm pulse", "Metallic motion", "Breathing texture",
                                    "Dry mechanism" };

// Picks the knob ids that Reknob must leave unchanged. An id counts if it has one of four suffixes
// or contains ".lev" anywhere, so "out.lev1" matches through the contains test even though it has
// no listed suffix.
bool isLevel (const juce::String& id)
{
    return id.endsWith (".level") || id.endsWith (".master") || id.endsWith (".gain") || id.endsWith (".mix")
           || id.contains (".lev");
}

// Fingerprint of the rack: the CABINET child as XML, then every cable as "src:port>dst:port;" in
// copyCables order. Two equal strings mean the same modules and the same cables in the same order.
juce::String rackAndCables (TulvexProcessor& processor)
{
    auto text = processor.parameters.state.getChildWithName ("CABINET").toXmlString();
    for (const auto& c : processor.copyCables())
        text << c.srcModule << ":" << c.srcPort << ">" << c.dstModule << ":" << c.dstPort << ";";
    return text;
}

// Sets the direction first, replaces the generated rack with the given entries, then repatches
// with seed 31 and the flag true. The notice cases read the state this leaves.
std::unique_ptr<TulvexProcessor> repatchRack (int direction, const std::vector<tulvex::RackEntry>& rack)
{
    auto processor = makeGenerator ({ { "soundDirection", direction } });
    processor->setRackModules (rack);
    processor->repatch (31, true);
    return processor;
}

// Reknob from one starting patch with a stored amount; the knobs afterwards.
std::map<juce::String, float> reknobbedWith (const juce::XmlElement& start, double amount)
{
    // A fresh processor for each call, so every amount starts from the same restored XML and the
    // results differ only by the stored amount.
    TulvexProcessor processor;
    EXPECT_TRUE (processor.restoreStateXml (start));
    // The amount goes in as the rkAmount state property before reknob runs with seed 808.
    processor.parameters.state.setProperty ("rkAmount", amount, nullptr);
    processor.reknob (808);
    return knobValues (processor);
}

// name labels the case through SCOPED_TRACE; check holds the assertions and runs with no
// arguments.
struct Case
{
    const char* name;
    std::function<void()> check;
};

const Case cases[] {
    { "Melodic without a sequencer asks for one",
      [] {
          // Melodic (1) with an oscillator, envelope, lpg and output but no Orbit or Flight Path,
          // so only the melody sentence appears.
          const auto p = repatchRack (1, { { "osc1", 0 }, { "envA", 1 }, { "lpgA", 2 }, { "out", 3 } });
          EXPECT_EQ (p->parameters.state["generationNotice"].toString(),
                     "Add Orbit or Flight Path for a quantized melody.");
      } },
    { "Melodic + Rhythmic with only an oscillator asks for both, one space apart",
      [] {
          // Direction 3 with just an oscillator and output: the melody and rhythm sentences are
          // joined by exactly one space.
          const auto p = repatchRack (3, { { "osc1", 0 }, { "out", 1 } });
          EXPECT_EQ (p->parameters.state["generationNotice"].toString(),
                     "Add Orbit or Flight Path for a quantized melody. Add Thruster Array and Iris Gate for rhythmic "
                     "articulation (6+ spaces for melody and rhythm).");
      } },
    { "A rhythmic scene names itself and evolving textures, with phrase and groove recorded",
      [] {
          // Stops after three scenes or 60 seeds, whichever comes first; at least one seed must
          // produce a scene.
          int scenes = 0;
          for (int seed = 0; seed < 60 && scenes < 3; ++seed)
          {
              auto p = makeGenerator ({ { "soundDirection", 2 } });
              p->repatch (seed, false);
              const auto root = p->parameters.state;
              // The frame is the text between "Rhythmic / " and the two-space dash "  -  ". For
              // example, "Rhythmic / Name  -  rest" gives "Name".
              const auto frame = root["patchIdea"]
                                     .toString()
                                     .fromFirstOccurrenceOf ("Rhythmic / ", false, false)
                                     .upToFirstOccurrenceOf ("  -  ", false, false);
              bool isScene = false;
              for (int s = 0; s < tulvex::rhythmSceneCount; ++s)
                  isScene = isScene || frame == tulvex::rhythmScene (s).name;
              // Seeds whose frame is not a rhythm scene name are skipped and do not count toward
              // scenes.
              if (! isScene)
                  continue;
              ++scenes;
              EXPECT_TRUE (root["smartIdea"].toString().startsWith (frame + " / evolving textures"))
                  << seed << " " << root["smartIdea"].toString();
              EXPECT_TRUE (root.hasProperty ("musicPhrase") && root.hasProperty ("musicGroove")) << seed;
          }
          EXPECT_GE (scenes, 1);
      } },
    { "Rhythmic output channels get their levels and pans",
      [] {
          for (int seed = 40; seed < 46; ++seed)
          {
              auto p = makeGenerator ({ { "soundDirection", 2 } });
              p->repatch (seed, false);
              auto& q = *p;
              // For every seed from 40 to 45, channels 1 and 2 always have levels 6.5 and 7.0 and
              // pans 0 and -0.15.
              EXPECT_NEAR (plainValue (q, "out.lev1"), 6.5f, 1e-3f) << seed;
              EXPECT_NEAR (plainValue (q, "out.lev2"), 7.0f, 1e-3f) << seed;
              EXPECT_NEAR (plainValue (q, "out.pan1"), 0.0f, 1e-3f) << seed;
              EXPECT_NEAR (plainValue (q, "out.pan2"), -0.15f, 1e-3f) << seed;
              // The layout is told apart by pan 3. At -0.7, channels 3 and 4 are a mirrored pair;
              // otherwise channel 3 is fixed at level 2.8 and pan 0.3, and channel 4 sits at pan
              // 0.15 with a level between 2.2 and 4.2.
              if (std::abs (plainValue (q, "out.pan3") + 0.7f) < 1e-3f)
              {
                  // The effect returns take channels 3 and 4, level with each other.
                  EXPECT_NEAR (plainValue (q, "out.pan4"), 0.7f, 1e-3f) << seed;
                  EXPECT_NEAR (plainValue (q, "out.lev3"), plainValue (q, "out.lev4"), 1e-3f) << seed;
                  // The range is inclusive; each end is widened by the same 1e-3 tolerance as the
                  // exact checks.
                  EXPECT_TRUE (plainValue (q, "out.lev3") >= 3.2f - 1e-3f && plainValue (q, "out.lev3") <= 4.5f + 1e-3f)
                      << seed;
              }
              else
              {
                  EXPECT_NEAR (plainValue (q, "out.lev3"), 2.8f, 1e-3f) << seed;
                  EXPECT_NEAR (plainValue (q, "out.pan3"), 0.3f, 1e-3f) << seed;
                  EXPECT_NEAR (plainValue (q, "out.pan4"), 0.15f, 1e-3f) << seed;
                  EXPECT_TRUE (plainValue (q, "out.lev4") >= 2.2f - 1e-3f && plainValue (q, "out.lev4") <= 4.2f + 1e-3f)
                      << seed;
              }
          }
      } },
    { "Explore still names its sound idea",
      [] {
          // Explore (0) with seed 5 must still write a known idea name.
          auto p = makeGenerator ({ { "soundDirection", 0 } });
          p->repatch (5, false);
          EXPECT_TRUE (ideaNames.contains (p->parameters.state["smartIdea"].toString()))
              << p->parameters.state["smartIdea"].toString();
      } },
    { "Smart voicing at amount 0 only removes the idea",
      [] {
          auto p = makeGenerator ({ { "soundDirection", 1 } });
          p->repatch (6, false);
          ASSERT_TRUE (p->parameters.state.hasProperty ("smartIdea"));
          const auto before = knobValues (*p);
          // Seed 6 and amount 0: the smartIdea property is removed, and the whole knob map,
          // compared as a std::map, must be unchanged.
          p->smartVoicing (6, 0.0f, false, {});
          EXPECT_FALSE (p->parameters.state.hasProperty ("smartIdea"));
          EXPECT_EQ (knobValues (*p), before);
      } },
    { "Reknob keeps the name, rack, cables and every level, and says so",
      [] {
          // Directions 0 and 2 with seeds 7 and 9.
          for (int direction : { 0, 2 })
          {
              auto p = makeGenerator ({ { "soundDirection", direction } });
              p->repatch (7 + direction, false);
              const auto name = p->parameters.state["patchName"].toString();
              const auto rack = rackAndCables (*p);
              const auto before = knobValues (*p);
              // reknob's return value must be the existing patch name; the stored name must also
              // stay the same.
              EXPECT_EQ (p->reknob (70), name);
              EXPECT_EQ (p->parameters.state["patchName"].toString(), name);
              EXPECT_EQ (p->parameters.state["patchIdea"].toString(), "reknobbed");
              EXPECT_EQ (rackAndCables (*p), rack);
              // Counts changes across all knobs, levels included. Levels must match exactly, yet
              // at least one knob must differ, so a reknob that changes nothing fails.
              int changed = 0;
              for (const auto& [id, value] : knobValues (*p))
              {
                  if (isLevel (id))
                  {
                      // before.at throws if an id was not present before, so reknob must also keep
                      // the same set of knob ids.
                      EXPECT_EQ (value, before.at (id)) << direction << " " << id;
                  }
                  changed += value != before.at (id) ? 1 : 0;
              }
              EXPECT_GT (changed, 0) << direction;
          }
      } },
    { "Reknob's amount acts as 0.05 below it and as 1 above it",
      [] {
          auto p = makeGenerator ({ { "soundDirection", 1 } });
          p->repatch (9, false);
          // A snapshot taken after the repatch, so every reknobbedWith call starts from the same
          // state.
          const auto start = p->createStateXml();
          // The settings reader clamps rkAmount to 0.05..1: a stored 0 behaves like 0.05, and 3
          // behaves like 1. The third check shows the two ends really give different results.
          EXPECT_EQ (reknobbedWith (*start, 0.0), reknobbedWith (*start, 0.05));
          EXPECT_EQ (reknobbedWith (*start, 3.0), reknobbedWith (*start, 1.0));
          EXPECT_NE (reknobbedWith (*start, 0.05), reknobbedWith (*start, 1.0));
      } },
    { "Equal seeds on equal states give equal state text",
      [] {
          // Two generators with the same direction receive the same calls in the same order
          // (repatch 11 false, repatch 12 true, reknob 13). Their state text must be identical, so
          // nothing outside the seed and state may affect the output.
          for (int direction : { 1, 2, 3 })
          {
              auto a = makeGenerator ({ { "soundDirection", direction } });
              auto b = makeGenerator ({ { "soundDirection", direction } });
              for (auto* p : { a.get(), b.get() })
              {
                  p->repatch (11, false);
                  p->repatch (12, true);
                  p->reknob (13);
              }
              EXPECT_EQ (stateText (*a), stateText (*b)) << direction;
          }
      } },
};

TEST_F (GenerationBlackBox, TheVisibleResults)
{
    for (const auto& c : cases)
    {
        // All cases share one test. A failing EXPECT does not stop later cases, and an ASSERT
        // inside a check returns only from that lambda.
        SCOPED_TRACE (c.name);
        c.check();
    }
}

} // namespace
