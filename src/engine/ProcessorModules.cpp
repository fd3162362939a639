// The processor's module pool and key tables.

#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Cascade.h"
#include "modules/Conflux.h"
#include "modules/ContactPlate.h"
#include "modules/Doppler.h"
#include "modules/FlightComputer.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Paradox.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"

namespace
{
const tulvex::ModuleTypeInfo& poolType (const char* typeKey)
{
    auto* info = tulvex::findPoolType (typeKey);
    jassert (info != nullptr);
    return *info;
}

juce::String keyOf (const char* typeKey, int i)
{
    return tulvex::instanceKey (poolType (typeKey), i);
}

template <typename T>
constexpr bool isTempoDriven = std::is_same_v<T, tulvex::ThrusterArray> || std::is_same_v<T, tulvex::FlightPath>
                            || std::is_same_v<T, tulvex::Pulsar> || std::is_same_v<T, tulvex::Orbit>;
} // namespace

juce::String TulvexProcessor::casKey (int i) { return keyOf ("cas", i); }
juce::String TulvexProcessor::dlyKey (int i) { return keyOf ("dly", i); }
juce::String TulvexProcessor::envKey (int i) { return keyOf ("env", i); }
juce::String TulvexProcessor::fltKey (int i) { return keyOf ("flt", i); }
juce::String TulvexProcessor::loopKey (int i) { return keyOf ("loop", i); }
juce::String TulvexProcessor::lpgKey (int i) { return keyOf ("lpg", i); }
juce::String TulvexProcessor::mixKey (int i) { return keyOf ("mix", i); }
juce::String TulvexProcessor::mmKey (int i) { return keyOf ("mm", i); }
juce::String TulvexProcessor::penKey (int i) { return keyOf ("pen", i); }
juce::String TulvexProcessor::prgKey (int i) { return keyOf ("prg", i); }
juce::String TulvexProcessor::revKey (int i) { return keyOf ("rev", i); }
juce::String TulvexProcessor::rotKey (int i) { return keyOf ("rot", i); }
juce::String TulvexProcessor::rtrKey (int i) { return keyOf ("rtr", i); }
juce::String TulvexProcessor::shfKey (int i) { return keyOf ("shf", i); }
juce::String TulvexProcessor::souKey (int i) { return keyOf ("sou", i); }
juce::String TulvexProcessor::spcKey (int i) { return keyOf ("spc", i); }
juce::String TulvexProcessor::twsKey (int i) { return keyOf ("tws", i); }
juce::String TulvexProcessor::seqKey (int i) { return keyOf ("seq", i); }
juce::String TulvexProcessor::kbdKey (int i) { return keyOf ("kbd", i); }
juce::String TulvexProcessor::unitLetter (int i) { return tulvex::unitLetter (i); }
int TulvexProcessor::moduleWidth (const juce::String& key) { return tulvex::moduleWidth (key); }

void TulvexProcessor::buildModulePool()
{
    // Every instance of one type: created on the parameter state with its key, tempo-driven
    // types pointed at the bus's tempo ratio, added to the graph.
    auto build = [this] (const char* typeKey, auto& indices, auto* pointers, auto make) {
        for (size_t i = 0; i < indices.size(); ++i)
        {
            auto module = make (keyOf (typeKey, (int) i));
            using ModuleType = typename decltype (module)::element_type;
            if constexpr (isTempoDriven<ModuleType>)
                module->tempoRatio = &ioBus.tempoRatio;
            if (pointers != nullptr)
                (*pointers)[i] = module.get();
            indices[i] = graph.addModule (std::move (module));
        }
    };
    auto on = [this] (auto* typeTag) {
        using ModuleType = std::remove_pointer_t<decltype (typeTag)>;
        return [this] (const juce::String& key) { return std::make_unique<ModuleType> (parameters, key); };
    };
    auto& ix = moduleIndices;
    auto& px = modulePointers;
    constexpr std::nullptr_t none = nullptr;
    using namespace tulvex;

    auto translator = std::make_unique<Translator> (&ioBus);
    px.translator = translator.get();
    translatorIndex = graph.addModule (std::move (translator));

    build ("osc", ix.osc, &px.osc, on ((WaveformReactor*) nullptr));
    build ("env", ix.env, &px.env, on ((ThrusterArray*) nullptr));
    build ("lpg", ix.lpg, &px.lpg, on ((IrisGate*) nullptr));
    build ("dly", ix.dly, &px.dly, on ((TimeRift*) nullptr));
    build ("rev", ix.rev, &px.rev, on ((VoidChamber*) nullptr));
    build ("sou", ix.sou, &px.sou, on ((UncertaintyDrive*) nullptr));
    build ("seq", ix.seq, &px.seq, on ((FlightPath*) nullptr));
    build ("kbd", ix.kbd, &px.kbd, on ((ContactPlate*) nullptr));
    build ("mix", ix.mix, &px.mix, on ((Conflux*) nullptr));
    build ("rtr", ix.rtr, &px.rtr, on ((VectorField*) nullptr));
    build ("loop", ix.loop, &px.loop, on ((MemoryCore*) nullptr));
    build ("tws", ix.tws, &px.tws, on ((WarpCore*) nullptr));
    build ("shf", ix.shf, &px.shf, on ((Doppler*) nullptr));
    build ("flt", ix.flt, &px.flt, on ((Prism*) nullptr));
    build ("pen", ix.pen, &px.pen, on ((Pulsar*) nullptr));
    build ("mm", ix.mm, &px.mm, on ((Bulkhead*) nullptr));
    build ("prg", ix.prg, &px.prg, on ((FlightComputer*) nullptr));
    build ("rot", ix.rot, &px.rot, on ((Orbit*) nullptr));
    build ("spc", ix.spc, &px.spc, on ((Spectra*) nullptr));

    auto bridge = std::make_unique<Bridge> (parameters);
    px.bridge = bridge.get();
    bridgeIndex = graph.addModule (std::move (bridge));

    build ("atl", ix.atl, (Bank24<Atlas*>*) none, on ((Atlas*) nullptr));
    build ("pdx", ix.pdx, (Bank12<Paradox*>*) none, on ((Paradox*) nullptr));
    build ("cas", ix.cas, (Bank24<Cascade*>*) none, on ((Cascade*) nullptr));
}

void TulvexProcessor::registerModules()
{
    moduleKeys.assign ((size_t) graph.getNumModules(), {});
    moduleIndexByKey.clear();

    setModuleKey (translatorIndex, "midi");
    setModuleKey (bridgeIndex, "out");

    auto keys = [this] (const char* typeKey, const auto& indices) {
        for (size_t i = 0; i < indices.size(); ++i)
            setModuleKey (indices[i], keyOf (typeKey, (int) i));
    };
    const auto& ix = moduleIndices;
    keys ("osc", ix.osc);
    keys ("env", ix.env);
    keys ("lpg", ix.lpg);
    keys ("dly", ix.dly);
    keys ("rev", ix.rev);
    keys ("sou", ix.sou);
    keys ("seq", ix.seq);
    keys ("kbd", ix.kbd);
    keys ("mix", ix.mix);
    keys ("rtr", ix.rtr);
    keys ("loop", ix.loop);
    keys ("tws", ix.tws);
    keys ("shf", ix.shf);
    keys ("flt", ix.flt);
    keys ("pen", ix.pen);
    keys ("mm", ix.mm);
    keys ("prg", ix.prg);
    keys ("rot", ix.rot);
    keys ("spc", ix.spc);
    keys ("atl", ix.atl);
    keys ("pdx", ix.pdx);
    keys ("cas", ix.cas);

    // Program-slot sequencing runs whether or not a Flight Computer is racked or cabled.
    for (auto index : ix.prg)
        graph.setAlwaysActive (index);

    morpher = std::make_unique<Morpher> (this);
    morpher->startTimerHz (30);
}

void TulvexProcessor::setModuleKey (int index, const juce::String& key)
{
    if (! juce::isPositiveAndBelow (index, (int) moduleKeys.size()))
        return;

    moduleKeys[(size_t) index] = key;
    moduleIndexByKey[key] = index;
}

int TulvexProcessor::moduleIndexForKey (const juce::String& key) const
{
    const auto found = moduleIndexByKey.find (key);
    return found != moduleIndexByKey.end() ? found->second : -1;
}

juce::String TulvexProcessor::moduleKeyForIndex (int index) const
{
    return juce::isPositiveAndBelow (index, (int) moduleKeys.size()) ? moduleKeys[(size_t) index] : juce::String();
}
