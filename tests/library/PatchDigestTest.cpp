/*
 * Tests check patchDigest, the number formatters and the user preset text. patchDigest is expected
 * to hash a patch without its root's bookkeeping attributes, to be able to cut PARAM values to
 * five significant digits first, and to leave the patch unchanged. The formatting tests run under
 * a comma-decimal locale and expect dot-decimal output. fixture() parses a fresh copy on every
 * call, so each case changes its own patch. CommaDecimalLocale switches the locale and puts it
 * back when the scope ends.
 */
#include "library/ModuleSettingsText.h"
#include "library/NumberText.h"
#include "library/PatchDigest.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <locale>

namespace tulvex::test
{
namespace
{

// The fixture's canonical text is
//   <?xml version="1.0" encoding="UTF-8"?> <PARAMS theme="4"><PARAM id="osc1.timbre" value="0.33333"/>
//   <PARAM id="envA1.attack" value="1e+06"/><CABINET size="12" modules="osc1@0"/></PARAMS>
// on one line (normalised; without normalisation the values stay "0.3333333" and "1000000.0"),
// hashed with sha256sum.
const char* const normalisedDigest = "4edf9c8c5f2c5c1efca222032309101e0a364135980f87b84d61f85cd11881d1";
// Both expected strings are hashes of the exact canonical text, so any change to attribute order,
// spacing or the XML header changes both of them.
const char* const plainDigest = "2870cb079c2f91a6702ccd10f0c01becb69014a8022b3f27198897feb7ed97a4";

// Of the root attributes, only theme appears in the canonical text above. patchName, zoom,
// favoriteNote and aiRevision are expected to be dropped before hashing.
std::unique_ptr<juce::XmlElement> fixture()
{
    auto xml = juce::parseXML (R"(<PARAMS patchName="Night" zoom="1.2" theme="4" favoriteNote="n" aiRevision="r">
                                    <PARAM id="osc1.timbre" value="0.3333333"/>
                                    <PARAM id="envA1.attack" value="1000000.0"/>
                                    <CABINET size="12" modules="osc1@0"/>
                                  </PARAMS>)");
    return xml;
}

// Switches the C and C++ locales to a comma-decimal one for one scope.
struct CommaDecimalLocale
{
    // setlocale returns nullptr when de_DE.UTF-8 is not installed. In that case active stays false
    // and the C++ global locale is left alone.
    CommaDecimalLocale()
    {
        // The returned name is copied into a std::string because the next setlocale call may
        // overwrite the buffer it points into.
        previous = std::setlocale (LC_ALL, nullptr);
        active = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
        if (active)
            previousGlobal = std::locale::global (std::locale ("de_DE.UTF-8"));
    }
    // Both locales are restored on every exit. When the switch failed, previousGlobal is a
    // default-constructed copy of the global locale, which was never changed.
    ~CommaDecimalLocale()
    {
        std::setlocale (LC_ALL, previous.c_str());
        std::locale::global (previousGlobal);
    }

    std::string previous;
    std::locale previousGlobal;
    // Tests that use this struct must check active, because without the locale they would run
    // under the old decimal point and prove nothing.
    bool active = false;
};

TEST (PatchDigest, TheFixtureHashesToItsWorkedValue)
{
    const auto xml = fixture();
    ASSERT_NE (xml, nullptr);
    // The same patch hashed both ways: with true the PARAM values are normalised, with false they
    // stay as written.
    EXPECT_EQ (patchDigest (*xml, true), normalisedDigest);
    EXPECT_EQ (patchDigest (*xml, false), plainDigest);

    // The patch itself is not touched.
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "Night");
    // Normalisation must not write back into the element: the PARAM still holds "0.3333333", not
    // "0.33333".
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "0.3333333");
}

TEST (PatchDigest, BookkeepingIsIgnoredAndSoundIsNot)
{
    const auto base = patchDigest (*fixture(), true);
    // Every name is set on the root, both names the fixture already has and new ones. Each must
    // leave the normalised digest equal to base.
    const char* const bookkeeping[] { "patchName",        "patchIdea",         "smartIdea",    "preset",
                                      "libraryFile",      "libraryCollection", "zoom",         "opened",
                                      "shelfOpen",        "sysOpen",           "winW",         "winH",
                                      "favoriteSource",   "favoriteDigest",    "favoriteNote", "favoriteActive",
                                      "factoryCandidate", "aiRevision" };
    for (const auto* name : bookkeeping)
    {
        auto xml = fixture();
        xml->setAttribute (name, "changed");
        EXPECT_EQ (patchDigest (*xml, true), base) << name;
    }

    struct Change
    {
        const char* what;
        std::function<void (juce::XmlElement&)> apply;
    };
    // Each entry changes sound or layout, so each must change the digest. For "fifth digit",
    // 0.33334 stays 0.33334 at five significant digits, while the fixture's 0.3333333 becomes
    // 0.33333. "child bookkeeping" shows that bookkeeping names are dropped only on the root, not
    // on children.
    const Change changes[] {
        { "theme", [] (juce::XmlElement& x) { x.setAttribute ("theme", 5); } },
        { "fifth digit", [] (juce::XmlElement& x) { x.getChildByName ("PARAM")->setAttribute ("value", "0.33334"); } },
        { "rack", [] (juce::XmlElement& x) { x.getChildByName ("CABINET")->setAttribute ("size", 18); } },
        { "a cable",
          [] (juce::XmlElement& x) {
              x.createNewChildElement ("CABLES")->addChildElement (
                  juce::parseXML (R"(<CABLE sk="osc1" sp="0" dk="out" dp="0" colourSlot="2"/>)").release());
          } },
        { "a loop event",
          [] (juce::XmlElement& x) {
              x.createNewChildElement ("LOOPS")->addChildElement (
                  juce::parseXML (R"(<LOOP key="loopA" ev="5:0.25:1"/>)").release());
          } },
        { "child bookkeeping",
          [] (juce::XmlElement& x) { x.getChildByName ("CABINET")->setAttribute ("patchName", "a"); } },
    };
    for (const auto& change : changes)
    {
        auto xml = fixture();
        change.apply (*xml);
        EXPECT_NE (patchDigest (*xml, true), base) << change.what;
    }

    // Agreement to five significant digits is enough with normalisation, not without.
    auto close = fixture();
    // 0.33333449 gives 0.33333 at five significant digits, the same as 0.3333333, so only the
    // plain digest can tell them apart.
    close->getChildByName ("PARAM")->setAttribute ("value", "0.33333449");
    EXPECT_EQ (patchDigest (*close, true), base);
    EXPECT_NE (patchDigest (*close, false), patchDigest (*fixture(), false));

    // A PARAM in lower case is normalised as well; a missing value reads as 0.
    auto lower = juce::parseXML ("<PARAMS><param id=\"a\" value=\"0.1000001\"/><PARAM id=\"b\"/></PARAMS>");
    // This is the hand-normalised form: "0.1000001" is written as "0.1" and the missing value as
    // "0". Its plain digest must equal the normalised digest of the raw form.
    auto lowerPlain = juce::parseXML ("<PARAMS><param id=\"a\" value=\"0.1\"/><PARAM id=\"b\" value=\"0\"/></PARAMS>");
    EXPECT_EQ (patchDigest (*lower, true), patchDigest (*lowerPlain, false));
}

TEST (PatchDigest, NumbersIgnoreTheProcessLocale)
{
    struct Case
    {
        double value;
        const char* fiveSignificant;
        const char* sixDecimals;
    };
    // The expected texts have the shape of C's %.5g and %f output in the C locale. For example,
    // 123456 switches to exponent form at five significant digits, and 2.5e-7 rounds to zero at
    // six decimals.
    const Case cases[] {
        { 0.333333, "0.33333", "0.333333" },
        { 1000000.0, "1e+06", "1000000.000000" },
        { 0.5, "0.5", "0.500000" },
        { -12.0, "-12", "-12.000000" },
        { 123456.0, "1.2346e+05", "123456.000000" },
        { 0.0001234567, "0.00012346", "0.000123" },
        { 0.0, "0", "0.000000" },
        { 2.5e-7, "2.5e-07", "0.000000" },
    };

    CommaDecimalLocale locale;
    ASSERT_TRUE (locale.active) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    // This probe checks that printf really prints "0,5". Otherwise the test below would pass even
    // if the formatters ignored the locale.
    char printed[32];
    std::snprintf (printed, sizeof (printed), "%.1f", 0.5);
    ASSERT_STREQ (printed, "0,5") << "the locale must really use a decimal comma here";

    for (const auto& c : cases)
    {
        EXPECT_EQ (formatFiveSignificant (c.value), c.fiveSignificant);
        EXPECT_EQ (formatSixDecimals (c.value), c.sixDecimals);
    }
    // The digest must match its locale-free value even while the comma locale is active.
    EXPECT_EQ (patchDigest (*fixture(), true), normalisedDigest);
    // Entries are joined with CRLF, and no line ending follows the last entry.
    EXPECT_EQ (userPresetText ({ { ".timbre", 0.5f }, { ".transpose", -12.0f } }),
               ".timbre=0.500000\r\n.transpose=-12.000000");
    // Parsing must read the dot as a decimal point under the comma locale, not stop at "1".
    EXPECT_NEAR (parseUserPresetText (".fb=1.020000")[0].value, 1.02f, 1.0e-6f);
}

} // namespace
} // namespace tulvex::test
