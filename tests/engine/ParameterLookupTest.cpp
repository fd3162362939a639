/*
 * Exercises the processor's per-module parameter lookup on one processor shared by the suite. It
 * covers which module key owns an ID, reading a module's settings as suffix and plain-value pairs,
 * resetting a module's parameters to their defaults, and applying such pairs back. Ownership goes
 * to the longest key that is a proper prefix of the ID, so osc12 settings never fall to osc1.
 * Before each test, the modules the tests change are reset, so values left by one test do not
 * reach the next.
 */
#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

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
        // Only these keys are reset here; the test that turns osc12 and seq12 resets them itself
        // at its end.
        for (auto* key : { "osc1", "osc2", "envA", "out", "seq" })
            processor->resetModuleParameters (key);
    }

    static float value (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        // getValue is normalised; converting it gives the plain value that the apply calls and the
        // settings lists use.
        return p->convertFrom0to1 (p->getValue());
    }

    static inline TulvexProcessor* processor = nullptr;
};

TEST_F (ParameterLookup, OwnerIsTheLongestProperPrefix)
{
    // An ID equal to a key, such as out, has no owner because the key must be strictly shorter.
    // seqB.play16 falls to seq, while seq12A.rate goes to the longer seq12.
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
    // Twelve settings in parameter order, three per envelope: index 0 is 1.attack, index 2 is
    // 1.mode and index 11 is 4.mode. Values are plain, so the attack reads 0.003.
    ASSERT_EQ (env.size(), 12u);
    EXPECT_EQ (env[0].suffix, "1.attack");
    EXPECT_EQ (env[2].suffix, "1.mode");
    EXPECT_EQ (env[11].suffix, "4.mode");
    EXPECT_NEAR (env[0].value, 0.003f, 1.0e-6f);

    const auto seq = processor->getModuleParameters ("seq");
    // seq owns 80 settings from A.rate to B.play16, and none of seq12's, which belong to the
    // longer key.
    ASSERT_EQ (seq.size(), 80u);
    EXPECT_EQ (seq.front().suffix, "A.rate");
    EXPECT_EQ (seq.back().suffix, "B.play16");

    EXPECT_EQ (processor->getModuleParameters ("osc1").size(), 10u);
    // An unknown key and the empty key both give an empty list rather than failing.
    EXPECT_TRUE (processor->getModuleParameters ("nothing").empty());
    EXPECT_TRUE (processor->getModuleParameters ("").empty());
}

// Every module's group, against a plain scan of all parameters for the longest owning key.
TEST_F (ParameterLookup, EveryModuleGetsExactlyTheParametersItOwns)
{
    std::map<juce::String, std::vector<juce::String>> expected;
    // The expected groups are built by brute force. Each ID is compared with every key, the
    // longest proper prefix is kept, and the ID is appended in parameter order, so the lookup must
    // return that same order.
    for (auto* parameter : processor->getParameters())
    {
        const auto id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        juce::String owner;
        for (const auto& [key, index] : processor->moduleIndexByKey)
            if (id.length() > key.length() && id.startsWith (key) && key.length() > owner.length())
                owner = key;
        if (owner.isNotEmpty())
            expected[owner].push_back (id.substring (owner.length()));
    }
    // Guards against a scan that matched nothing, which would let empty results pass below.
    ASSERT_GT (expected.size(), 400u);

    for (const auto& [key, index] : processor->moduleIndexByKey)
    {
        std::vector<juce::String> suffixes;
        for (const auto& setting : processor->getModuleParameters (key))
            suffixes.push_back (setting.suffix);
        // expected[key] creates an empty list for a key that owns nothing, so such a module must
        // return none.
        EXPECT_EQ (suffixes, expected[key]) << key;
    }
}

TEST_F (ParameterLookup, ResetTouchesOnlyTheModulesOwnKnobs)
{
    // Moves a knob to the far side of its default (0.1 when the default is above 0.5, else 0.9),
    // so it always differs from the default. It returns the normalised value read back.
    const auto turned = [] (const juce::String& id) {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
        return p->getValue();
    };
    const auto osc12 = turned ("osc12.timbre");
    const auto seq12 = turned ("seq12A.rate");
    turned ("osc1.timbre");
    turned ("seqA.rate");

    processor->resetModuleParameters ("osc1");
    processor->resetModuleParameters ("seq");
    for (const auto* id : { "osc1.timbre", "seqA.rate" })
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    // osc12 and seq12 begin with the same text as osc1 and seq but belong to longer keys, so the
    // resets must leave them as turned.
    EXPECT_FLOAT_EQ (processor->parameters.getParameter ("osc12.timbre")->getValue(), osc12);
    EXPECT_FLOAT_EQ (processor->parameters.getParameter ("seq12A.rate")->getValue(), seq12);
    // SetUp does not reset these two keys, so they are restored here for later tests on the shared
    // processor.
    processor->resetModuleParameters ("osc12");
    processor->resetModuleParameters ("seq12");
}

TEST_F (ParameterLookup, ApplySnapsClampsAndSkips)
{
    // One call mixes every case: order 1.4 snaps to 1 and timbre 12 is clamped to its top of 10.
    // The NaN, the infinity and the unknown suffix are skipped. Of the two transpose entries, the
    // later one, -5, is what remains.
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
    // Suffixes are relative to the key, so one module's settings can be applied to another module
    // that has the same suffixes.
    processor->applyModuleParameters ("osc2", processor->getModuleParameters ("osc1"));
    EXPECT_FLOAT_EQ (value ("osc2.timbre"), 3.25f);
    EXPECT_FLOAT_EQ (value ("osc2.modwave"), 2.0f);
    EXPECT_FLOAT_EQ (value ("osc12.timbre"), value ("osc3.timbre")); // untouched neighbours

    processor->applyModuleParameters ("out", { { ".lev1", 1.0f }, { ".lev3", 9.0f } });
    processor->resetModuleParameters ("out");
    // Reset goes to each parameter's own default, 7 for lev1 and 5 for lev3, not to one shared
    // value.
    EXPECT_FLOAT_EQ (value ("out.lev1"), 7.0f);
    EXPECT_FLOAT_EQ (value ("out.lev3"), 5.0f);
}

} // namespace
