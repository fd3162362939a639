#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
class ParameterLookup : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = new TulvexProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }
    void SetUp() override
    {
        for (auto* key : { "osc1", "osc2", "envA", "out", "seq" })
            processor->resetModuleParameters (key);
    }

    static float value (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    static inline TulvexProcessor* processor = nullptr;
};

TEST_F (ParameterLookup, OwnerIsTheLongestProperPrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        { "osc12.coarse", "osc12" },
        { "osc1.coarse", "osc1" },
        { "seq12A.rate", "seq12" },
        { "seqA.rate", "seq" },
        { "seqB.play16", "seq" },
        { "kbd.glide", "kbd" },
        { "envB3.decay", "envB" },
        { "out.master", "out" },
        { "midi", "" },
        { "out", "" },
        { "zzz.level", "" },
        { "", "" },
    };
    for (const auto& [id, owner] : cases)
        EXPECT_EQ (processor->moduleKeyForParameter (id), owner) << id;
}

TEST_F (ParameterLookup, ReadsOnlyTheModulesOwnSettings)
{
    const auto env = processor->getModuleParameters ("envA");
    ASSERT_EQ (env.size(), 12u);
    EXPECT_EQ (env[0].suffix, "1.attack");
    EXPECT_EQ (env[2].suffix, "1.mode");
    EXPECT_EQ (env[11].suffix, "4.mode");
    EXPECT_NEAR (env[0].value, 0.003f, 1.0e-6f);

    const auto seq = processor->getModuleParameters ("seq");
    ASSERT_EQ (seq.size(), 80u);
    EXPECT_EQ (seq.front().suffix, "A.rate");
    EXPECT_EQ (seq.back().suffix, "B.play16");

    EXPECT_EQ (processor->getModuleParameters ("osc1").size(), 10u);
    EXPECT_TRUE (processor->getModuleParameters ("nothing").empty());
    EXPECT_TRUE (processor->getModuleParameters ("").empty());
}

TEST_F (ParameterLookup, ApplySnapsClampsAndSkips)
{
    processor->applyModuleParameters ("osc1", { { ".order", 1.4f },
                                                { ".timbre", 12.0f },
                                                { ".sym", std::numeric_limits<float>::quiet_NaN() },
                                                { ".fine", std::numeric_limits<float>::infinity() },
                                                { ".nonexistent", 3.0f },
                                                { ".transpose", 3.0f },
                                                { ".transpose", -5.0f } });
    EXPECT_FLOAT_EQ (value ("osc1.order"), 1.0f);
    EXPECT_FLOAT_EQ (value ("osc1.timbre"), 10.0f);
    EXPECT_FLOAT_EQ (value ("osc1.transpose"), -5.0f);

    // Non-finite values leave the knob where it was.
    processor->resetModuleParameters ("osc1");
    const auto symDefault = value ("osc1.sym");
    processor->applyModuleParameters ("osc1", { { ".sym", std::numeric_limits<float>::quiet_NaN() } });
    EXPECT_FLOAT_EQ (value ("osc1.sym"), symDefault);
}

TEST_F (ParameterLookup, CopyBetweenInstancesAndResetToDefaults)
{
    processor->applyModuleParameters ("osc1", { { ".timbre", 3.25f }, { ".modwave", 2.0f } });
    processor->applyModuleParameters ("osc2", processor->getModuleParameters ("osc1"));
    EXPECT_FLOAT_EQ (value ("osc2.timbre"), 3.25f);
    EXPECT_FLOAT_EQ (value ("osc2.modwave"), 2.0f);
    EXPECT_FLOAT_EQ (value ("osc12.timbre"), value ("osc3.timbre")); // untouched neighbours

    processor->applyModuleParameters ("out", { { ".lev1", 1.0f }, { ".lev3", 9.0f } });
    processor->resetModuleParameters ("out");
    EXPECT_FLOAT_EQ (value ("out.lev1"), 7.0f);
    EXPECT_FLOAT_EQ (value ("out.lev3"), 5.0f);
}

} // namespace
