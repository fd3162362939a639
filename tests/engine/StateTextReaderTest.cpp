// Our own reader of state text against JUCE's parser: what it reads must build the tree JUCE's
// would, what it refuses goes to JUCE's parser; and a processor restored through it must end
// exactly where the restore through JUCE's parser ends (parameters and saved bytes).

#include "engine/RackTestSupport.h"
#include "engine/StateBlockWriter.h"
#include "engine/StateInput.h"
#include "engine/StateTextReader.h"
#include "support/FullRack.h"
#include "library/FactoryPatch.h"
#include "modules/MemoryCore.h"

namespace tulvex::test
{
namespace
{

juce::MemoryBlock blockOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Saved bytes of a tree, so that two trees compare by everything a save shows (property order
// and value text included).
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    writeStateBlock (tree, block);
    return block;
}

TEST (StateTextReader, ReadsItsSubsetAsJuceDoes)
{
    const char* const accepted[] {
        R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS a="1"><PARAM id="x" value="0.5"/><CABLES/></PARAMS>)",
        R"(<PARAMS><PARAM value="0.25" id="osc1.coarse"/></PARAMS>)",
        "<params  patchName = \"p\"\n\t>\r\n  <PARAM id=\"x\"   value=\"1\" />\n</params  >\n",
        R"(<PARAMS n="&amp;&quot;&apos;&lt;&gt;&#233;&#10;&#128512;x"><A><B><C k=""/></B></A></PARAMS>)",
        R"(<PARAMS n="a<b>c"/>)",
        R"(<PARAMS><CABINET size="12" modules="midi@0,osc1@1"/><LOOPS><LOOP key="loopA" ev="0:1.0000:1,"/></LOOPS></PARAMS>)",
    };
    for (const auto* text : accepted)
    {
        StateTextDocument document;
        ASSERT_TRUE (readStateText (text, std::strlen (text), document, maxStateNesting)) << text;
        const auto ours = stateTreeFromDocument (document, "PARAMS");
        const auto xml = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_EQ (bytesOf (ours), bytesOf (stateTreeFromXml (*xml, "PARAMS"))) << text;
    }

    // Everything else is left to JUCE's parser.
    const char* const refused[] {
        "",
        "   ",
        R"(<PARAMS><!-- note --></PARAMS>)",
        R"(<PARAMS><![CDATA[x]]></PARAMS>)",
        R"(<PARAMS>text</PARAMS>)",
        R"(<PARAMS a='1'/>)",
        R"(<PARAMS a="&#x41;"/>)",
        R"(<PARAMS a="&nbsp;"/>)",
        R"(<PARAMS a="&AMP;"/>)",
        R"(<PARAMS a="&#0;"/>)",
        R"(<PARAMS a="&#55296;"/>)",
        R"(<PARAMS a="&#1114112;"/>)",
        R"(<PARAMS a="&#65"/>)",
        "<PARAMS a=\"\xc3\xa9\"/>",
        "<PARAMS a=\"x\ty\"/>",
        R"(<PARAMS a="1" a="2"/>)",
        R"(<PARAMS a="1"b="2"/>)",
        R"(<PARAMS base64:a="AAAA"/>)",
        R"(<PARAMS><A></B></PARAMS>)",
        R"(<PARAMS/>junk)",
        R"(<PARAMS/><PARAMS/>)",
        R"(<?xml version="1.0"?><PARAMS/>)",
        R"(<!DOCTYPE x><PARAMS/>)",
        R"(<PARAMS><A>)",
        R"(<PARAMS a="1)",
        R"(<PARAMS a=1/>)",
        R"(<ns:PARAMS/>)",
        R"(<PARAMS><1A/></PARAMS>)",
    };
    for (const auto* text : refused)
    {
        StateTextDocument document;
        EXPECT_FALSE (readStateText (text, std::strlen (text), document, maxStateNesting)) << text;
    }

    // Nesting: as deep as the limit is read, one more is refused, self-closing or not.
    const auto nested = [] (int depth, bool selfClosing) {
        juce::String text;
        for (int i = 0; i < depth - 1; ++i)
            text << "<E>";
        text << (selfClosing ? "<E/>" : "<E></E>");
        for (int i = 0; i < depth - 1; ++i)
            text << "</E>";
        return text;
    };
    for (const auto selfClosing : { false, true })
    {
        StateTextDocument document;
        const auto deepest = nested (maxStateNesting, selfClosing);
        const auto tooDeep = nested (maxStateNesting + 1, selfClosing);
        EXPECT_TRUE (readStateText (deepest.toRawUTF8(), deepest.getNumBytesAsUTF8(), document, maxStateNesting));
        EXPECT_FALSE (readStateText (tooDeep.toRawUTF8(), tooDeep.getNumBytesAsUTF8(), document, maxStateNesting));
    }
}

// Every parameter's normalised value and plain value, and the saved bytes.
void expectSameProcessorState (TulvexProcessor& ours, TulvexProcessor& juces, const juce::String& what)
{
    const auto& a = ours.getParameters();
    const auto& b = juces.getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (a[i])->getParameterID();
        ASSERT_EQ (a[i]->getValue(), b[i]->getValue()) << what << ": " << id;
        ASSERT_EQ (ours.parameters.getRawParameterValue (id)->load(),
                   juces.parameters.getRawParameterValue (id)->load())
            << what << ": " << id;
    }
    EXPECT_EQ (ours.getCurrentProgram(), juces.getCurrentProgram()) << what;
    EXPECT_EQ (engineCables (ours), engineCables (juces)) << what;
    EXPECT_EQ (placedRack (ours), placedRack (juces)) << what;
    // The block written straight from the live tree is the one JUCE makes of a copy flushed by
    // the parameter state itself.
    const auto saved = stateBlock (ours);
    juce::MemoryBlock viaJuce;
    juce::AudioProcessor::copyXmlToBinary (*juces.createStateXml(), viaJuce);
    EXPECT_TRUE (saved == viaJuce) << what;
    EXPECT_TRUE (saved == stateBlock (juces)) << what;
}

// The same block restored through setStateInformation and through JUCE's parser.
void restoreBoth (TulvexProcessor& ours, TulvexProcessor& juces, const juce::MemoryBlock& block)
{
    ours.setStateInformation (block.getData(), (int) block.getSize());
    if (auto xml = readStateBlock (block.getData(), (int) block.getSize()))
        juces.restoreStateXml (*xml);
}

// A full rack with one loop and a name that needs escaping.
void fillRack (TulvexProcessor& processor)
{
    tulvex::test::fillFullRack (processor, 23);
    processor.modulePointers.loop[0]->setEventsFromText ("0:1.0000:1,480:-0.5000:0,");
    processor.parameters.state.setProperty ("patchName", "Full & \"quoted\" <rack>\nline two \xc3\xa9", nullptr);
}

TEST (StateTextReader, ProcessorsEndAsAfterJucesParser)
{
    TulvexProcessor source, ours, juces;

    std::vector<std::pair<juce::String, juce::MemoryBlock>> states;
    for (int program = 0; program < numFactoryPatches; program += 11)
    {
        source.loadFactoryPatch (program);
        states.emplace_back ("program " + juce::String (program), stateBlock (source));
    }
    fillRack (source);
    const auto full = stateBlock (source);
    states.emplace_back ("full rack", full);

    // A chain of loads, each starting where the last one left both processors.
    for (const auto& [what, block] : states)
    {
        restoreBoth (ours, juces, block);
        expectSameProcessorState (ours, juces, what);
    }

    // Knobs moved by the host after a load, then the same state again: the state wins.
    for (auto* processor : { &ours, &juces })
    {
        processor->getParameters()[3]->setValueNotifyingHost (0.123f);
        processor->getParameters()[700]->setValueNotifyingHost (0.9f);
        setPlainValue (*processor, "osc1.coarse", 220.0f);
    }
    expectSameProcessorState (ours, juces, "host moves saved");
    restoreBoth (ours, juces, full);
    expectSameProcessorState (ours, juces, "host moves undone");

    // Hand-written variants of the full state.
    const auto text = textOf (full);
    const auto firstParam = text.indexOf ("<PARAM ");
    const auto secondParam = text.indexOf (firstParam + 1, "<PARAM ");
    const auto paramText = text.substring (firstParam, secondParam);
    const auto paramId =
        paramText.fromFirstOccurrenceOf ("id=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto paramValue =
        paramText.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto withParam = [&] (const juce::String& replacement) {
        return text.replaceSection (firstParam, paramText.length(), replacement);
    };
    const auto withValue = [&] (const juce::String& value) {
        return withParam ("<PARAM id=\"" + paramId + "\" value=\"" + value + "\"/>");
    };

    // "0.25" as "0.250": the same number in another form.
    juce::String everyValueWithTrailingZero;
    for (int from = 0;;)
    {
        const auto at = text.indexOf (from, "value=\"");
        if (at < 0)
        {
            everyValueWithTrailingZero << text.substring (from);
            break;
        }
        const auto end = text.indexOfChar (at + 7, '"');
        const auto number = text.substring (at + 7, end);
        everyValueWithTrailingZero << text.substring (from, end)
                                   << (number.containsChar ('.') && ! number.containsChar ('e') ? "0" : "");
        from = end;
    }
    // A value its parameter does not reach by a plain set (a skewed range's rounding), written in
    // a form other than its number's own: whether the saved text keeps that form depends on how
    // the parameter state's flush sees it.
    juce::String unreachableValue;
    for (auto* parameter : ours.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto reached = [&] (float plain) {
            return ranged->convertFrom0to1 (
                ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->convertTo0to1 (plain))));
        };
        auto plain = ranged->convertFrom0to1 (0.37f);
        for (int i = 0; i < 64 && reached (plain) == plain; ++i)
            plain = std::nextafter (plain, ranged->getNormalisableRange().end);
        const auto id = ranged->getParameterID();
        const auto at = text.indexOf ("<PARAM id=\"" + id + "\" ");
        if (reached (plain) != plain && plain < ranged->getNormalisableRange().end && at >= 0
            && ! juce::String (plain).containsChar ('e'))
        {
            const auto end = text.indexOf (at, "/>") + 2;
            unreachableValue = text.replaceSection (
                at, end - at, "<PARAM id=\"" + id + "\" value=\"" + juce::var ((double) plain).toString() + "0\"/>");
            break;
        }
    }
    ASSERT_TRUE (unreachableValue.isNotEmpty());

    const std::vector<std::pair<juce::String, juce::String>> variants {
        { "value its parameter does not reach directly", unreachableValue },
        { "as saved", text },
        { "attributes swapped", withParam ("<PARAM value=\"" + paramValue + "\" id=\"" + paramId + "\"/>") },
        { "whitespace", text.replace ("><", ">\n  <").replace ("\" ", "\"\n\t ") },
        { "no declaration", text.fromFirstOccurrenceOf ("?> ", false, false) },
        { "lower-case root", text.replace ("<PARAMS ", "<params ").replace ("</PARAMS>", "</params>") },
        { "entities", text.replace ("patchName=\"", "patchName=\"&#65;&apos;&#233;") },
        { "value changed", withValue ("0.0") },
        { "value text not in number form", withValue ("0.50") },
        { "every value text not in number form", everyValueWithTrailingZero },
        { "value out of range", withValue ("1e9") },
        { "value not finite", withValue ("nan") },
        { "value not a number", withValue ("abc") },
        { "parameter missing", withParam ("") },
        { "unknown parameter", withParam (paramText + "<PARAM id=\"nosuch.knob\" value=\"3\"/>") },
        { "parameter twice", withParam (paramText + paramText) },
        { "unknown root attribute and child",
          text.replace ("<PARAMS ", "<PARAMS zzUnknown=\"1\" ").replace ("</PARAMS>", "<EXTRA k=\"v\"/></PARAMS>") },
        { "extra attribute on a PARAM", withParam (paramText.replace ("/>", " note=\"x\"/>")) },
        { "comment", withParam (paramText + "<!-- hand edit -->") },
        { "CDATA", withParam (paramText + "<![CDATA[ x ]]>") },
        { "single quotes", withParam (paramText.replace ("\"", "'")) },
        { "without cables", text.replace ("<CABLES>", "<CABLESX>").replace ("</CABLES>", "</CABLESX>") },
        { "truncated", text.substring (0, text.length() / 2) },
        { "root not PARAMS", text.replace ("<PARAMS ", "<STATE ").replace ("</PARAMS>", "</STATE>") },
        { "as saved again", text },
    };
    for (const auto& [what, variant] : variants)
    {
        // From a state of a different shape and from the full state itself.
        restoreBoth (ours, juces, states.front().second);
        restoreBoth (ours, juces, blockOfText (variant));
        expectSameProcessorState (ours, juces, what + " (after a program)");

        restoreBoth (ours, juces, full);
        restoreBoth (ours, juces, blockOfText (variant));
        expectSameProcessorState (ours, juces, what + " (after the full rack)");
    }
}

} // namespace
} // namespace tulvex::test
