// The editor's records of the module pool and the panel factory.

#include "editor/TulvexEditor.h"

#include "editor/ModuleCatalogue.h"
#include "library/ModulePreset.h"
#include "library/PresetMatching.h"
#include "modules/MemoryCore.h"
#include "panels/FlightComputerPanel.h"
#include "panels/MemoryCorePanel.h"
#include "panels/PanelFactory.h"

namespace
{
// Pool index of instance i of a catalogue type, from the processor's index tables.
int poolIndexOf (const TulvexProcessor& processor, const juce::String& type, int i)
{
    // Unknown types, and instance numbers outside a type's table, give -1.
    const auto& x = processor.moduleIndices;
    const auto at = [i] (const auto& bank) {
        return juce::isPositiveAndBelow (i, (int) bank.size()) ? (int) bank[(size_t) i] : -1;
    };
    // "midi" and "out" use the processor's single translator and bridge indices, whatever `i` is.
    if (type == "midi")
        return processor.translatorIndex;
    if (type == "out")
        return processor.bridgeIndex;
    if (type == "kbd")
        return at (x.kbd);
    if (type == "osc")
        return at (x.osc);
    if (type == "env")
        return at (x.env);
    if (type == "lpg")
        return at (x.lpg);
    if (type == "flt")
        return at (x.flt);
    if (type == "seq")
        return at (x.seq);
    if (type == "rot")
        return at (x.rot);
    if (type == "spc")
        return at (x.spc);
    if (type == "dly")
        return at (x.dly);
    if (type == "rev")
        return at (x.rev);
    if (type == "sou")
        return at (x.sou);
    if (type == "pen")
        return at (x.pen);
    if (type == "mm")
        return at (x.mm);
    if (type == "mix")
        return at (x.mix);
    if (type == "rtr")
        return at (x.rtr);
    if (type == "loop")
        return at (x.loop);
    if (type == "tws")
        return at (x.tws);
    if (type == "shf")
        return at (x.shf);
    if (type == "atl")
        return at (x.atl);
    if (type == "pdx")
        return at (x.pdx);
    if (type == "cas")
        return at (x.cas);
    return -1;
}
} // namespace

// The catalogue is cleared and rebuilt from scratch: one record per instance of each catalogue
// row, with moduleIndexByKey mapping each key to the record's position in `modules`.
void TulvexEditor::buildModuleCatalogue()
{
    modules.clear();
    moduleIndexByKey.clear();
    for (const auto& row : tulvex::moduleCatalogue)
        for (int i = 0; i < row.instances; ++i)
        {
            ModuleRecord record;
            record.key = tulvex::catalogueInstanceKey (row, i);
            record.type = row.type;
            record.title = row.title;
            record.subtitle = row.subtitle;
            record.instance = i;
            record.width = row.width;
            record.moduleIndex = poolIndexOf (processorRef, row.type, i);
            // The map entry is set before push_back, so modules.size() is the new record's index.
            // If a key appears twice, the later record wins in the map.
            moduleIndexByKey[record.key] = (int) modules.size();
            modules.push_back (std::move (record));
        }
}

// The returned pointer points into `modules` and does not outlive a rebuild of the catalogue.
TulvexEditor::ModuleRecord* TulvexEditor::findRecord (const juce::String& key)
{
    const auto found = moduleIndexByKey.find (key);
    return found == moduleIndexByKey.end() ? nullptr : &modules[(size_t) found->second];
}

// A record's panel is built once and cached; later calls return the same panel.
tulvex::PanelBase* TulvexEditor::createPanel (ModuleRecord& record)
{
    if (record.panel != nullptr)
        return record.panel.get();

    // Single modules carry no letter; a type without a panel of its own shows the plain faceplate.
    const auto single = record.type == "midi" || record.type == "out";
    const auto letter = single ? juce::String() : tulvex::catalogueLetter (record.instance);
    const tulvex::PanelContext context { processorRef.parameters,
                                         this,
                                         record.moduleIndex,
                                         record.key,
                                         letter,
                                         processorRef.graph.getModule (record.moduleIndex) };
    record.panel = tulvex::createModulePanel (record.type, context);
    // createModulePanel can return null, and the plain faceplate is used in that case.
    if (record.panel == nullptr)
        record.panel = std::make_unique<tulvex::PanelBase> (record.title, record.subtitle, letter);
    auto& panel = *record.panel;

    // Key and type are copied into the callbacks so that the callbacks never refer back to the
    // record itself.
    const auto key = record.key, type = record.type;
    // The preset menu and caption are set only for types that have module presets.
    if (! tulvex::modulePresetsFor (type).empty())
    {
        panel.onPresetMenu = [this, key, type] (tulvex::PanelBase& p) { showModuleMenu (key, type, p); };
        panel.presetCaption = tulvex::presetNameForModule (processorRef.parameters, key, type);
    }
    panel.onContextMenu = [this, key] (tulvex::PanelBase& p) { showContextMenu (key, p); };
    panel.onModuleDrag = [this, key, title = record.title] (tulvex::PanelBase&, int phase,
                                                            juce::Point<int> screenPosition) {
        dropShelfTile (key, title, phase, screenPosition);
    };
    if (auto* flightPanel = dynamic_cast<tulvex::FlightComputerPanel*> (&panel))
        flightPanel->onSlotClicked = [this] (int slot) { showProgramSlotMenu (slot); };
    if (auto* loopPanel = dynamic_cast<tulvex::MemoryCorePanel*> (&panel); loopPanel != nullptr && loopPanel->loop)
        loopPanel->onClear = [this, loop = loopPanel->loop] { runUndoable ([loop] { loop->clearLoop(); }); };

    connectKnobHalos (panel);
    rackLayer.addAndMakeVisible (panel);
    // Built apart from the rack, its selectors and captions first see the editor's look here.
    panel.sendLookAndFeelChange();
    panel.toBack();
    return &panel;
}
