/*
 * Tests utility-bay routing: finding the envelope that gates a signal upstream, and how
 * routeCables chooses each bay channel's type and cables from what feeds it. The fixture owns one
 * processor, and racked writes a rack layout into the CABINET state node. Tests clear cables,
 * patch a known setup with the cable helper, call routeCables with a generator, the racked keys
 * and a map of previous channel types, then inspect the types and cables.
 */
#include "engine/TulvexProcessor.h"
#include "library/LibraryTestSupport.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/ThrusterArray.h"
#include "modules/UncertaintyDrive.h"
#include "modules/WaveformReactor.h"

namespace
{
using tulvex::Cable;

class UtilityBay : public tulvex::test::TemporaryHome
{
protected:
    int index (const char* key) const { return processor.moduleIndexForKey (key); }
    void cable (const char* from, int out, const char* to, int in)
    {
        // ASSERT inside a void helper ends only the helper on failure, not the test; addCable
        // returning false means the cable was rejected.
        ASSERT_TRUE (processor.graph.addCable ({ index (from), out, index (to), in, -1 })) << from << " " << to;
    }
    // Channel types are stored as float parameters and truncated to int here.
    int typeOf (const char* id) const { return (int) processor.parameters.getRawParameterValue (id)->load(); }
    bool hasCable (const char* from, int out, const char* to, int in) const
    {
        // Scans a copy of the cable list for one with the same ends.
        for (const auto& c : processor.copyCables())
            if (c.sameEnds ({ index (from), out, index (to), in, -1 }))
                return true;
        return false;
    }
    void racked (const char* modules)
    {
        processor.ensureCabinet();
        // The layout is written as comma-separated key@slot pairs into the cabinet node that
        // ensureCabinet provides.
        processor.parameters.state.getChildWithName ("CABINET").setProperty ("modules", modules, nullptr);
    }

    TulvexProcessor processor;
};

TEST_F (UtilityBay, TheGateEnvelopeIsFoundUpstreamThroughTheSameChannel)
{
    processor.graph.clearCables();
    cable ("osc1", tulvex::WaveformReactor::finalOut, "lpgA", tulvex::IrisGate::in1);
    cable ("envA", tulvex::ThrusterArray::env3, "lpgA", tulvex::IrisGate::cv1);
    cable ("lpgA", tulvex::IrisGate::out1, "fltA", tulvex::Prism::in1);
    // This loop feeds channel 2 back into itself with no cv, so the upstream walk must end there
    // and report no envelope.
    cable ("lpgA", tulvex::IrisGate::out2, "lpgA", tulvex::IrisGate::in2); // a loop on an ungated channel
    cable ("osc1", tulvex::WaveformReactor::sineOut, "fltA", tulvex::Prism::in2);

    struct Case
    {
        const char* module;
        int output;
        std::pair<int, int> expected;
    };
    const std::pair<int, int> envelope { index ("envA"), tulvex::ThrusterArray::env3 }, none { -1, -1 };
    // fltA output 1 traces back through fltA input 1 to lpgA channel 1, whose cv is env3. Output 2
    // traces only to the sine output, and the oscillator itself has no gate upstream.
    for (const auto& c :
         { Case { "fltA", tulvex::Prism::out1, envelope }, Case { "lpgA", tulvex::IrisGate::out1, envelope },
           Case { "fltA", tulvex::Prism::out2, none }, Case { "lpgA", tulvex::IrisGate::out2, none },
           Case { "osc1", tulvex::WaveformReactor::finalOut, none } })
        EXPECT_EQ (processor.findGateEnvelope (index (c.module), c.output), c.expected) << c.module << " " << c.output;
}

TEST_F (UtilityBay, WithoutFeedsTheAudioChannelsStayUncabledAttenOrSlew)
{
    racked ("mmA@0,out@1");
    for (int seed = 1; seed <= 20; ++seed)
    {
        processor.graph.clearCables();
        juce::Random rng (seed * 7919);
        // With only the bay and the Bridge racked, nothing feeds the bay. Routing must return 0,
        // add no cables and leave channels 3 and 4 at type 0 or 1.
        EXPECT_EQ (processor.routeCables (rng, { "mmA", "out" }, {}, {}), 0);
        EXPECT_LE (typeOf ("mmA3.type"), 1);
        EXPECT_LE (typeOf ("mmA4.type"), 1);
        EXPECT_TRUE (processor.copyCables().empty()); // no free modulation input either
    }
}

TEST_F (UtilityBay, AFormerSlewWithoutAGateUpstreamBecomesAnAttenInTheAudioPath)
{
    racked ("osc1@0,mmA@1,out@2");
    processor.graph.clearCables();
    cable ("osc1", tulvex::WaveformReactor::finalOut, "out", tulvex::Bridge::in1);

    juce::Random rng (99);
    // Both channels are recorded as type 1 before this routing.
    const std::map<juce::String, int> previous { { "mmA3.type", 1 }, { "mmA4.type", 1 } };
    // The expected 2 matches the two new cables checked below: into bay input 3, and from bay
    // output 3 to the Bridge.
    EXPECT_EQ (processor.routeCables (rng, { "osc1", "mmA", "out" }, previous, {}), 2);
    EXPECT_EQ (typeOf ("mmA3.type"), 0);
    EXPECT_EQ (typeOf ("mmA4.type"), 0);
    EXPECT_TRUE (hasCable ("osc1", tulvex::WaveformReactor::finalOut, "mmA", tulvex::Bulkhead::in3));
    EXPECT_TRUE (hasCable ("mmA", tulvex::Bulkhead::out3, "out", tulvex::Bridge::in1));
    EXPECT_TRUE (hasCable ("osc1", tulvex::WaveformReactor::finalOut, "out", tulvex::Bridge::in1)); // the feed stays
    const auto k1 = processor.parameters.getParameter ("mmA3.k1");
    const auto atten = k1->convertFrom0to1 (k1->getValue());
    // The attenuation knob, read in plain units, must land in 2..4.
    EXPECT_TRUE (atten >= 2.0f && atten <= 4.0f) << atten;
}

TEST_F (UtilityBay, AVcaIsOpenedByTheEnvelopeThatGatesItsFeed)
{
    racked ("osc1@0,lpgA@1,envA@2,mmA@3,out@4");
    auto vcas = 0;
    for (int seed = 1; seed <= 30; ++seed)
    {
        processor.graph.clearCables();
        cable ("osc1", tulvex::WaveformReactor::finalOut, "lpgA", tulvex::IrisGate::in1);
        cable ("envA", tulvex::ThrusterArray::env1, "lpgA", tulvex::IrisGate::cv1);
        cable ("lpgA", tulvex::IrisGate::out1, "out", tulvex::Bridge::in1);
        juce::Random rng (seed);
        processor.routeCables (rng, { "osc1", "lpgA", "envA", "mmA", "out" }, { { "mmA3.type", 0 } }, {});
        // Type 3 need not be drawn on every seed, so it is only required at least once in 30
        // seeds, and its cable is checked whenever it appears.
        if (typeOf ("mmA3.type") == 3)
        {
            ++vcas;
            // The bay's mod input must take env1, the same output that drives lpgA's channel-1 cv
            // upstream of the bay.
            EXPECT_TRUE (hasCable ("envA", tulvex::ThrusterArray::env1, "mmA", tulvex::Bulkhead::mod3));
        }
    }
    EXPECT_GT (vcas, 0);
}

TEST_F (UtilityBay, TwoBaysNeverShareAModulationInputAndAFullEngineTakesNoMore)
{
    racked ("seq@0,osc1@2,atlA@3,mmA@4,mmB@5,out@6");
    for (int seed = 1; seed <= 10; ++seed)
    {
        processor.graph.clearCables();
        cable ("seq", tulvex::FlightPath::cvA, "osc1", tulvex::WaveformReactor::pitchIn);
        juce::Random rng (seed);
        processor.routeCables (rng, { "seq", "osc1", "atlA", "mmA", "mmB", "out" }, {}, {});

        std::map<std::pair<int, int>, int> fromBays;
        for (const auto& c : processor.copyCables())
            if (processor.moduleKeyForIndex (c.srcModule).startsWith ("mm"))
                ++fromBays[{ c.dstModule, c.dstPort }];
        for (const auto& [input, count] : fromBays)
            EXPECT_EQ (count, 1);
        EXPECT_EQ (fromBays.size(), 3u); // osc1 timbre, atlA timbre and colour
    }

    // 190 cables: nothing more is added.
    processor.graph.clearCables();
    cable ("osc1", tulvex::WaveformReactor::finalOut, "out", tulvex::Bridge::in1);
    // Fills the graph to 190 cables from fluctuation outputs into envA inputs, addressing modules
    // by index counting up from souA.
    for (int s = 0; s < 24 && processor.copyCables().size() < 190; ++s)
        for (int out = tulvex::UncertaintyDrive::fluct1Out; out < tulvex::UncertaintyDrive::numOutputIds; ++out)
            for (int in = 0; in < tulvex::ThrusterArray::numInputIds && processor.copyCables().size() < 190; ++in)
                processor.graph.addCable ({ index ("souA") + s, out, index ("envA"), in, -1 });
    ASSERT_EQ (processor.copyCables().size(), 190u);
    juce::Random rng (5);
    processor.routeCables (rng, { "osc1", "atlA", "mmA", "out" }, {}, {});
    // With 190 cables already present, routing must add none.
    EXPECT_EQ (processor.copyCables().size(), 190u);
}

} // namespace
