#pragma once

#include "ai/AiAssistant.h"
#include "ai/AiRoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TulvexProcessor;

namespace tulvex
{

namespace ai
{
struct AiToolbarPrefs
{
    bool random = false;
    bool repatch = false;
};

// "Toolbar.xml" in the prompt folder: whether RANDOM and REPATCH ask the assistant.
AiToolbarPrefs readAiToolbarPrefs (const juce::File& promptFolder);

// The progress line of a running generation in its stage (2 = waiting for the reply).
juce::String progressText (int stage, const juce::String& model, int elapsedSeconds, int secondsSinceData,
                           bool receiving);
} // namespace ai

// The assistant's tall panel: connection settings, prompt with history and modes, request
// buttons, progress line and the candidate controls. It follows the running request on a 10 Hz
// timer; the request itself lives in the assistant's job.
class AiPatchPanel : public juce::Component, private juce::Timer
{
public:
    // `archive` is the "Patch Archive" folder; the prompts live in its "AI Prompts" folder.
    AiPatchPanel (TulvexProcessor& processor, const juce::File& archive, std::function<void()> afterApply);
    ~AiPatchPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int heightFor (int kind, bool narrow)
    {
        return (kind == otherAppKind ? 728 : 930) + (narrow ? 76 : 0);
    }

    AiConnection currentConnection() const;
    juce::String selectedModel() const;
    void updateGenerateButtonText();
    void showPromptRecord();
    void setBusy (bool busy);
    void setCandidateControlsEnabled (bool on);
    void saveConnection();
    void saveAiToolbarPrefs();
    void generate (std::optional<AiRollRequest> roll = std::nullopt);
    // RANDOM or REPATCH from the toolbar with the AI choice on: a fresh request written from the
    // random settings.
    void startAiRoll (bool repatch);
    void checkConnection();
    void cancelRequest();
    void pasteResponse();
    void applyCandidate();
    void discardCandidate();
    void startNewPrompt();
    void hide();
    void setPromptStatus (const juce::String& status, const juce::String& summary);
    void reloadHistory();
    void saveDraft();

    // One tick of the 10 Hz timer (tests call it directly).
    void timerCallback() override;

    ai::AiAssistant assistant;
    ai::CredentialStore* credentials = nullptr; // null: the system store
    std::function<void()> hideCallback;
    std::function<double()> clockMs; // milliseconds; injectable for tests
    std::vector<AiPromptRecord> history;
    bool connectionReady = false;
    bool draftDirty = false;
    double lastEditTime = 0.0;
    double progress = 0.0;

    juce::Label titleLabel, statusLabel, messageLabel, summaryLabel, privacyLabel;
    juce::ComboBox connectionTypeBox, historyBox, patchModeBox, rackBox;
    juce::TextButton presetsButton { "API presets..." }, saveKeyButton { "Save key securely" },
        forgetKeyButton { "Forget saved key" }, checkButton { "Check connection" }, newButton { "New" }, generateButton,
        cancelButton { "Cancel request" }, pasteButton { "Paste response" }, beforeButton { "Before" },
        afterButton { "After" }, keepButton { "Apply + save" }, discardButton { "Discard" }, hideButton { "Hide" };
    juce::TextEditor endpointEditor, modelEditor, keyEditor, promptEditor;
    juce::ToggleButton structuredToggle { "Request structured JSON (compatible APIs)" },
        aiRandomToggle { "Use AI for Random" }, aiRepatchToggle { "Use AI for Repatch" },
        applyToggle { "Apply and save when ready" };
    juce::ProgressBar progressBar { progress };

private:
    void applyKindRules();
    void markDraft();
    void showMessage (const juce::String& text);
    void choosePreset (int presetId);
    void pickHistory (int index);
    ai::CredentialStore& keyStore();

    juce::LookAndFeel_V4 look;
    TulvexProcessor& processor;
    AiConnection connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AiPatchPanel)
};

std::unique_ptr<AiPatchPanel> createAiPatchPanel (TulvexProcessor& processor, std::function<void()> afterApply);

} // namespace tulvex
