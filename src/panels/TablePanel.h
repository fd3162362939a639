#pragma once

#include "panels/PanelBase.h"
#include "panels/PanelTable.h"
#include "panels/widgets/TintedPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tulvex
{
class CableHost;
class Module;

// What a module panel is built on: the parameter tree, the editor that takes the jacks'
// gestures, the module's pool index, its instance key (the prefix of its parameter IDs), the
// header letter (empty for the single modules) and the module itself, whose display values the
// panel reads (null in a panel built without a processor).
struct PanelContext
{
    juce::AudioProcessorValueTreeState& tree;
    CableHost* host = nullptr;
    int moduleIndex = -1;
    juce::String key;
    juce::String letter;
    Module* module = nullptr;
};

// The display atomics of a module's array of lights, in order, for readDisplaysFrom.
template <size_t N>
std::vector<const std::atomic<float>*> displaysOf (const std::array<std::atomic<float>, N>& values)
{
    std::vector<const std::atomic<float>*> pointers;
    for (const auto& value : values)
        pointers.push_back (&value);
    return pointers;
}

// A module panel built from its table: one child per row that makes one, bound to the
// parameter key + suffix or to the module's port, placed at the row's bounds; sections and
// captions are drawn from the same rows. Lights follow displayLevel at each timer tick.
// Message thread only.
class TablePanel : public PanelBase
{
public:
    TablePanel (const PanelContext& context, const PanelTable& table);
    ~TablePanel() override;

    // One built child: its row, the component and the parameter ID it was bound to (empty for
    // jacks, lights and buttons).
    struct Placed
    {
        const PanelRow* row = nullptr;
        std::unique_ptr<juce::Component> component;
        juce::String parameterId;
    };

    const PanelTable& table;
    const std::vector<Placed>& placedChildren() const { return placed; }

    // The child bound to key + suffix, or null.
    juce::Component* childFor (const juce::String& suffix) const;

    void resized() override;
    // The face, then which children the renderer may leave unclipped for this paint.
    void paint (juce::Graphics& g) override;
    // Whether children may go unclipped at all (off, every child is clipped: for tests).
    static bool unclippedChildren;
    void paintPanel (juce::Graphics& g) override;
    void refreshDisplays() override;

    // The section frames and captions, kept while the Aurora finish drifts the frames' colour.
    TintedPicture sections;

    // The module's display value `index` for a light, 0..1: by default the value the panel
    // registered with readDisplaysFrom; panels with other kinds of display values override it.
    virtual float displayLevel (int index) const;

protected:
    // Calls `changed` with the parameter's value now and after every change, on the message
    // thread, from wherever the change came (click, undo, preset, state restore).
    void followParameter (const juce::String& suffix, std::function<void (float)> changed);

    // The module's display atomics, in the order of the lights' display indices; the audio
    // thread writes them once per block, the panel reads them at each timer tick.
    void readDisplaysFrom (std::vector<const std::atomic<float>*> values) { displays = std::move (values); }

    juce::AudioProcessorValueTreeState& tree;
    const juce::String key;
    Module* const module;

private:
    std::unique_ptr<juce::Component> makeChild (const PanelRow& row, const PanelContext& context,
                                                const juce::String& parameterId);

    void paintSections (juce::Graphics& g, juce::Colour line);

    std::vector<Placed> placed;
    bool childrenLeftUnclipped = false; // some child may be unclipped since the last paint
    std::vector<const std::atomic<float>*> displays;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> followers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TablePanel)
};

} // namespace tulvex
