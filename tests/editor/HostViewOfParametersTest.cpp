// What a host reads of every parameter after the plug-in changes parameters itself: the editor's
// buttons, the Animator's and the Morpher's ticks, program changes, library loads, undo steps and
// state restores. A host knows only the values announced to it, and JUCE's VST3 wrapper passes
// on only those announced on the message thread; a knob told one value that holds another (a
// stepped one snaps, a skewed one rounds on its way through its range) leaves the host showing,
// automating and sending back a value the plug-in does not hold.

#include "editor/GuiTestSupport.h"
#include "generation/Animator.h"
#include "generation/Morpher.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchEntry.h"
#include "modules/FlightComputer.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
using tulvex::test::EditorRig;

// The host's side, modelled on JUCE's VST3 wrapper: for each parameter index, the value last
// announced on the message thread, from the values the parameters held when it was attached.
class HostModel : public juce::AudioProcessorListener
{
public:
    void attach (juce::AudioProcessor& p)
    {
        processor = &p;
        rereadAll();
        p.addListener (this);
    }

    void detach()
    {
        if (processor != nullptr)
            processor->removeListener (this);
        processor = nullptr;
    }

    // As a host that asks for every value again: what it reads afterwards is only what follows.
    void rereadAll()
    {
        values.clear();
        for (auto* parameter : processor->getParameters())
            values.push_back (parameter->getValue());
    }

    struct Mismatch
    {
        juce::String id;
        float host, held;
    };

    // Each parameter whose host value is not the value it holds, in host order.
    std::vector<Mismatch> differences() const
    {
        std::vector<Mismatch> found;
        for (auto* parameter : processor->getParameters())
        {
            const auto told = values[(size_t) parameter->getParameterIndex()];
            const auto held = parameter->getValue();
            if (told == held)
                continue;
            const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            found.push_back ({ withId != nullptr ? withId->paramID : parameter->getName (64), told, held });
        }
        return found;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Announcements from any other thread never reach the host.
        if (juce::MessageManager::existsAndIsCurrentThread() && juce::isPositiveAndBelow (index, (int) values.size()))
            values[(size_t) index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    juce::AudioProcessor* processor = nullptr;
    std::vector<float> values;
};

struct Case;

// A processor with its editor and a host model attached before the editor opens. Each step of a
// case is one operation; after it, every parameter's host value must be the value it holds. A
// case stops at its first step that leaves the host reading something else, since later steps
// would only repeat the stale values.
class HostView : public tulvex::test::TemporaryHome, public ::testing::WithParamInterface<Case>
{
public:
    TulvexProcessor& processor() { return *rig->processor; }
    TulvexEditor& editor() { return *rig->editor; }

    // Runs an operation and judges it; false once the host reads a stale value (the case is over).
    // `mustChange`: the operation changes some parameter, so its check means something.
    bool step (const std::string& what, const std::function<void()>& operation, bool mustChange = true)
    {
        if (stale)
            return false;
        const auto before = heldValues (processor());
        operation();
        return judge (what, before, mustChange);
    }

    // Not judged: the host reads every value again after it.
    void prepare (const std::function<void()>& operation)
    {
        operation();
        host.rereadAll();
    }

    // A left click through the editor's own hit-testing.
    void click (juce::Button& button)
    {
        EXPECT_EQ (tulvex::test::clickInEditor (editor(), button), &button) << button.getButtonText();
    }

    juce::File writePatchFile (const juce::String& name, juce::XmlElement& xml)
    {
        const auto file = patches().getChildFile ("My Patches").getChildFile (name + ".q480q");
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (xml.writeTo (file));
        return file;
    }

    bool changedAny = false;

protected:
    void SetUp() override;
    void TearDown() override
    {
        if (rig != nullptr)
            rig->editor.reset();
        host.detach();
        rig.reset();
        TemporaryHome::TearDown();
    }

private:
    static std::vector<float> heldValues (TulvexProcessor& p)
    {
        std::vector<float> held;
        for (auto* parameter : p.getParameters())
            held.push_back (parameter->getValue());
        return held;
    }

    bool judge (const std::string& what, const std::vector<float>& before, bool mustChange)
    {
        const auto changed = heldValues (processor()) != before;
        changedAny = changedAny || changed;
        if (mustChange)
        {
            EXPECT_TRUE (changed) << what << " changed no parameter";
        }

        const auto wrong = host.differences();
        if (wrong.empty())
            return true;
        stale = true;
        // The first few, and the farthest apart (a stepped knob told a value between its steps).
        const auto describe = [] (const HostModel::Mismatch& m) {
            std::ostringstream line;
            line.precision (9);
            line << "\n  " << m.id << ": host " << m.host << ", held " << m.held;
            return line.str();
        };
        std::string listed;
        for (size_t i = 0; i < wrong.size() && i < 5; ++i)
            listed += describe (wrong[i]);
        const auto farthest = std::max_element (wrong.begin(), wrong.end(), [] (const auto& a, const auto& b) {
            return std::abs (a.host - a.held) < std::abs (b.host - b.held);
        });
        ADD_FAILURE() << "after " << what << ", " << wrong.size() << " of " << before.size()
                      << " parameters read differently in the host:" << listed
                      << "\n farthest apart:" << describe (*farthest);
        return false;
    }

    HostModel host;
    std::unique_ptr<EditorRig> rig;
    bool stale = false;
};

struct Case
{
    const char* name;
    bool firstOpen; // a new instance: the editor's first Random patch is the first step
    std::function<void (HostView&)> run;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

void HostView::SetUp()
{
    TemporaryHome::SetUp();
    // Attached before the editor opens, which is when a new instance makes its first patch.
    std::vector<float> before;
    const auto attach = [this, &before] (TulvexProcessor& p) {
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        host.attach (p);
        before = heldValues (p);
    };
    rig = std::make_unique<EditorRig> (attach, GetParam().firstOpen);
    if (GetParam().firstOpen)
    {
        ASSERT_TRUE ((bool) rig->state()["opened"]);
        judge ("the first Random patch", before, true);
    }
}

using Generator = void (*) (TulvexProcessor&, int);

// What a die of the toolbar runs, as one undo step: the generator for each seed (so a failure
// can be replayed), then the button itself clicked, which draws a seed of its own.
std::function<void (HostView&)> dice (const char* caption, TulvexEditor::DiceButton TulvexEditor::*button,
                                      Generator generate, std::vector<int> seeds)
{
    return [caption, button, generate, seeds] (HostView& view) {
        auto& p = view.processor();
        for (const auto seed : seeds)
            if (! view.step (std::string (caption) + " with seed " + std::to_string (seed),
                             [&] { p.performUndoable ([&] { generate (p, seed); }); }))
                return;
        view.step (std::string (caption) + " clicked", [&] { view.click (view.editor().*button); });
    };
}

void rollRandom (TulvexProcessor& p, int seed)
{
    p.repatch (seed, false);
}

void rollRepatch (TulvexProcessor& p, int seed)
{
    p.repatch (seed, true);
}

void rollReknob (TulvexProcessor& p, int seed)
{
    p.reknob (seed);
}

// Every PARAM of a stepped parameter moved a third of a step off its grid, as a patch file edited
// by hand may have it.
void moveOffTheSteps (juce::XmlElement& xml, TulvexProcessor& p)
{
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        if (auto* parameter = p.parameters.getParameter (param->getStringAttribute ("id")))
        {
            const auto& range = parameter->getNormalisableRange();
            if (range.interval <= 0.0f)
                continue;
            const auto value = (float) param->getDoubleAttribute ("value");
            const auto off = range.interval / 3.0f;
            param->setAttribute ("value", value + off <= range.end ? value + off : value - off);
        }
}

const Case cases[] = {
    { "FirstRandomPatch", true, [] (HostView&) {} },
    { "Random", false, dice ("RANDOM", &TulvexEditor::randomButton, rollRandom, { 5, 17, 23 }) },
    { "Repatch", false, dice ("REPATCH", &TulvexEditor::repatchButton, rollRepatch, { 7, 19, 31 }) },
    { "Reknob", false, dice ("REKNOB", &TulvexEditor::reknobButton, rollReknob, { 3, 11, 29, 47, 101 }) },
    { "Animate", false,
      [] (HostView& view) {
          auto& p = view.processor();
          view.prepare ([&] { p.performUndoable ([&] { rollRandom (p, 5); }); });
          if (! view.step (
                  "ANIMATE switched on", [&] { view.click (view.editor().animateButton); }, false))
              return;
          ASSERT_TRUE (p.animator != nullptr && p.animator->on) << "ANIMATE did not start the Animator";
          ASSERT_FALSE (p.animator->targets.empty());
          for (int tick = 1; tick <= 2 * TulvexProcessor::Animator::timerHz; ++tick)
              if (! view.step (
                      "animation tick " + std::to_string (tick), [&] { p.animator->timerCallback(); }, false))
                  return;
          if (! view.step (
                  "ANIMATE switched off", [&] { view.click (view.editor().animateButton); }, false))
              return;
          ASSERT_FALSE (p.animator->on);
          for (int tick = 1; tick <= TulvexProcessor::Animator::glideTicks; ++tick)
              if (! view.step (
                      "glide-back tick " + std::to_string (tick), [&] { p.animator->timerCallback(); }, false))
                  return;
      } },
    { "ProgramSlotMorph", false,
      [] (HostView& view) {
          auto& p = view.processor();
          auto& morpher = *p.morpher;
          auto* computer = p.modulePointers.prg[0];
          ASSERT_NE (computer, nullptr);
          // The second slot change comes a second into the first morph; the second morph runs to
          // its end (a morph lasts at most a minute).
          struct SlotChange
          {
              int slot;
              const char* source;
              int ticks;
          };
          const int toTheEnd = 61 * TulvexProcessor::Morpher::timerHz;
          for (const auto& change : { SlotChange { 2, "f:5", 30 }, SlotChange { 6, "f:12", toTheEnd } })
          {
              const auto what = "program slot " + std::to_string (change.slot) + " (" + change.source + ")";
              if (! view.step (what + " loaded", [&] {
                      p.setSlotSource (change.slot, change.source);
                      computer->selectSlot (change.slot);
                      morpher.timerCallback();
                  }))
                  return;
              ASSERT_TRUE (morpher.active) << what << " did not start a morph";
              for (int tick = 1; tick <= change.ticks && morpher.active; ++tick)
                  if (! view.step (
                          what + " morph tick " + std::to_string (tick), [&] { morpher.timerCallback(); }, false))
                      return;
          }
          EXPECT_FALSE (morpher.active) << "the morph never ended";
      } },
    { "ProgramChange", false,
      [] (HostView& view) {
          auto& p = view.processor();
          const auto n = p.getNumPrograms();
          for (const auto program : { n / 4, n / 2, 3 * n / 4, 1 })
              if (! view.step ("program change to " + std::to_string (program), [&] { p.setCurrentProgram (program); }))
                  return;
      } },
    { "LibraryLoad", false,
      [] (HostView& view) {
          TulvexProcessor source;
          source.repatch (61, false);
          auto saved = source.createStateXml();
          saved->setAttribute ("patchName", "Saved Random");
          source.repatch (67, false);
          auto edited = source.createStateXml();
          edited->setAttribute ("patchName", "Edited By Hand");
          moveOffTheSteps (*edited, view.processor());
          for (auto* xml : { saved.get(), edited.get() })
          {
              const auto name = xml->getStringAttribute ("patchName");
              const auto row = tulvex::test::fileRow (name, "Saved / My Patches",
                                                      view.writePatchFile (name, *xml).getFullPathName());
              if (! view.step ("loading \"" + name.toStdString() + "\" from the library",
                               [&] { EXPECT_TRUE (view.editor().loadLibraryEntry (row)); }))
                  return;
          }
      } },
    { "UndoAndRedo", false,
      [] (HostView& view) {
          auto& e = view.editor();
          auto& p = view.processor();
          view.prepare ([&] {
              p.performUndoable ([&] { rollReknob (p, 53); });
              p.performUndoable ([&] { rollRandom (p, 59); });
              e.refreshHistoryButtons();
          });
          for (auto* button : { &e.historyBackButton, &e.historyBackButton, &e.historyForwardButton })
              if (! view.step (button->getName().toStdString(), [&] { view.click (*button); }))
                  return;
      } },
    { "StateRestore", false,
      [] (HostView& view) {
          auto& p = view.processor();
          juce::MemoryBlock initial, afterRandom;
          view.prepare ([&] {
              p.getStateInformation (initial);
              rollRandom (p, 41);
              rollReknob (p, 43);
              p.getStateInformation (afterRandom);
              rollRandom (p, 47);
          });
          for (const auto& [what, state] :
               { std::pair { "restoring a state saved after RANDOM and REKNOB", &afterRandom },
                 std::pair { "restoring the initial state", &initial } })
              if (! view.step (what, [&] { p.setStateInformation (state->getData(), (int) state->getSize()); }))
                  return;
      } },
};

TEST_P (HostView, EveryParameterReadsInTheHostAsItsHeldValue)
{
    GetParam().run (*this);
    EXPECT_TRUE (changedAny) << "no step changed any parameter";
}

INSTANTIATE_TEST_SUITE_P (Operations, HostView, ::testing::ValuesIn (cases),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
