// The processor's module pool and key tables.

#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"

// Each key helper here passes its fixed prefix and the instance number to tulvex::instanceKey;
// they differ only in that prefix.
juce::String TulvexProcessor::casKey (int i)
{
    return tulvex::instanceKey ("cas", i);
}
juce::String TulvexProcessor::dlyKey (int i)
{
    return tulvex::instanceKey ("dly", i);
}
juce::String TulvexProcessor::envKey (int i)
{
    return tulvex::instanceKey ("env", i);
}
juce::String TulvexProcessor::fltKey (int i)
{
    return tulvex::instanceKey ("flt", i);
}
juce::String TulvexProcessor::loopKey (int i)
{
    return tulvex::instanceKey ("loop", i);
}
juce::String TulvexProcessor::lpgKey (int i)
{
    return tulvex::instanceKey ("lpg", i);
}
juce::String TulvexProcessor::mixKey (int i)
{
    return tulvex::instanceKey ("mix", i);
}
juce::String TulvexProcessor::mmKey (int i)
{
    return tulvex::instanceKey ("mm", i);
}
juce::String TulvexProcessor::penKey (int i)
{
    return tulvex::instanceKey ("pen", i);
}
juce::String TulvexProcessor::prgKey (int i)
{
    return tulvex::instanceKey ("prg", i);
}
juce::String TulvexProcessor::revKey (int i)
{
    return tulvex::instanceKey ("rev", i);
}
juce::String TulvexProcessor::rotKey (int i)
{
    return tulvex::instanceKey ("rot", i);
}
juce::String TulvexProcessor::rtrKey (int i)
{
    return tulvex::instanceKey ("rtr", i);
}
juce::String TulvexProcessor::shfKey (int i)
{
    return tulvex::instanceKey ("shf", i);
}
juce::String TulvexProcessor::souKey (int i)
{
    return tulvex::instanceKey ("sou", i);
}
juce::String TulvexProcessor::spcKey (int i)
{
    return tulvex::instanceKey ("spc", i);
}
juce::String TulvexProcessor::twsKey (int i)
{
    return tulvex::instanceKey ("tws", i);
}
juce::String TulvexProcessor::seqKey (int i)
{
    return tulvex::instanceKey ("seq", i);
}
juce::String TulvexProcessor::kbdKey (int i)
{
    return tulvex::instanceKey ("kbd", i);
}
juce::String TulvexProcessor::unitLetter (int i)
{
    return tulvex::unitLetter (i);
}
int TulvexProcessor::moduleWidth (const juce::String& key)
{
    return tulvex::moduleWidth (key);
}

// Fills the graph and the index and pointer tables. It then records the pool positions of the
// first "midi" and "out" entries, which registerModules names, so this must run first.
void TulvexProcessor::buildModulePool()
{
    tulvex::fillModulePool (graph, { parameters, ioBus }, moduleIndices, modulePointers);
    translatorIndex = tulvex::firstPoolIndex ("midi");
    bridgeIndex = tulvex::firstPoolIndex ("out");
}

void TulvexProcessor::registerModules()
{
    // Sized to the graph's current module count and blanked, so a module that is given no key here
    // reads back as an empty key; the map is cleared so keys from an earlier registration do not
    // linger.
    moduleKeys.assign ((size_t) graph.getNumModules(), {});
    moduleIndexByKey.clear();

    setModuleKey (translatorIndex, "midi");
    setModuleKey (bridgeIndex, "out");

    // Each instance of each pool type that has a pool index gets its instance key; an instance
    // whose indexOf returns a negative index is skipped.
    for (const auto& type : tulvex::poolTypes())
        for (int i = 0; i < type.instances; ++i)
            if (const auto index = type.slots.indexOf (moduleIndices, i); index >= 0)
                setModuleKey (index, tulvex::instanceKey (type, i));

    // Must follow the key assignment: parameters are grouped by owner through moduleIndexByKey.
    indexModuleParameters();

    // Program-slot sequencing runs whether or not a Flight Computer is racked or cabled.
    for (auto index : moduleIndices.prg)
        graph.setAlwaysActive (index);

    // Assigning make_unique destroys any previous Morpher before this one starts its 30 Hz timer.
    morpher = std::make_unique<Morpher> (this);
    morpher->startTimerHz (30);
}

void TulvexProcessor::setModuleKey (int index, const juce::String& key)
{
    // A negative or too-large index is ignored, so a missing "midi" or "out" position registers
    // nothing.
    if (! juce::isPositiveAndBelow (index, (int) moduleKeys.size()))
        return;

    moduleKeys[(size_t) index] = key;
    // If two indices get the same key, the map keeps the later one while moduleKeys keeps both.
    moduleIndexByKey[key] = index;
}

int TulvexProcessor::moduleIndexForKey (const juce::String& key) const
{
    const auto found = moduleIndexByKey.find (key);
    // -1 for an unknown key; callers check for index >= 0.
    return found != moduleIndexByKey.end() ? found->second : -1;
}

juce::String TulvexProcessor::moduleKeyForIndex (int index) const
{
    // An out-of-range index gives an empty key, which writeCablesTo uses to skip the cable.
    return juce::isPositiveAndBelow (index, (int) moduleKeys.size()) ? moduleKeys[(size_t) index] : juce::String();
}
