/*
 * Runs the AI patch assistant window: it edits and stores the connection, keeps the prompt draft
 * and history, starts requests and offers their candidate for listening, applying or discarding.
 * The constructor restores the connection file, toolbar flags and last draft, then wires the
 * controls to methods; connection edits go through saveConnection and applyKindRules, prompt edits
 * through markDraft and saveDraft. generate, startAiRoll and checkConnection hand work to the
 * owned assistant and call setBusy; the 100 ms timerCallback then autosaves the draft after a
 * pause, shows progress and, once the job is done, handles its result a single time.
 * Copy-and-paste connections instead wait for pasteResponse.
 */
#include "ai/AiPatchPanel.h"

#include "ai/CredentialStore.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/LibraryFolders.h"

namespace tulvex
{

namespace
{
const juce::Colour background { 0xff1a1a1f };
const juce::Colour labelText { 0xffe0e7ed };
const juce::Colour hintText { 0xff808080 };

juce::File toolbarFile (const juce::File& promptFolder)
{
    return promptFolder.getChildFile ("Toolbar.xml");
}
} // namespace

namespace ai
{

// A missing or unreadable Toolbar.xml leaves both flags at the struct's defaults; each attribute
// goes through readFlagText, so the 1 written by saveAiToolbarPrefs reads as true.
AiToolbarPrefs readAiToolbarPrefs (const juce::File& promptFolder)
{
    AiToolbarPrefs prefs;
    if (const auto xml = readXmlFile (toolbarFile (promptFolder)))
    {
        prefs.random = readFlagText (xml->getStringAttribute ("random"));
        prefs.repatch = readFlagText (xml->getStringAttribute ("repatch"));
    }
    return prefs;
}

// Stage 3 and any stage other than 2 give fixed texts; only stage 2 builds the live line. Example:
// 125 seconds elapsed, 50 seconds since data and receiving gives "<model> / waiting / 2:05
// elapsed", then "Last response update 50s ago. Cancel is available. Times out at 3 minutes."
juce::String progressText (int stage, const juce::String& model, int elapsedSeconds, int secondsSinceData,
                           bool receiving)
{
    if (stage == 3)
        return "Checking routing and rendering a 24-second preview...";
    if (stage != 2)
        return "Preparing the module guide...";

    // At 45 or more seconds without new bytes the text switches from generating to waiting and
    // offers Cancel.
    const bool stalled = secondsSinceData >= 45;
    return model + (stalled ? " / waiting" : " / generating") + " / " + juce::String (elapsedSeconds / 60) + ":"
           + juce::String (elapsedSeconds % 60).paddedLeft ('0', 2) + " elapsed\n"
           + (receiving ? "Last response update " + juce::String (secondsSinceData) + "s ago. "
                        : juce::String ("Waiting for the AI response. "))
           + (stalled ? "Cancel is available. Times out at 3 minutes." : "You can hide this window.");
}

} // namespace ai

// Controls are filled before any callback is attached, and those fills send no notifications, so
// setup neither saves the connection nor marks the draft until the final saveConnection.
AiPatchPanel::AiPatchPanel (TulvexProcessor& processorToUse, const juce::File& archive,
                            std::function<void()> afterApply) :
    assistant (processorToUse, archive),
    processor (processorToUse)
{
    setLookAndFeel (&look);
    assistant.afterApply = std::move (afterApply);
    // markDraft and timerCallback read time only through clockMs.
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };

    titleLabel.setText ("AI Patch Assistant / BETA", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    for (auto* label : { &titleLabel, &statusLabel, &messageLabel, &summaryLabel })
        label->setColour (juce::Label::textColourId, labelText);
    messageLabel.setFont (juce::Font (13.0f));
    messageLabel.setJustificationType (juce::Justification::topLeft);
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    privacyLabel.setText ("Generate shares your prompt, rack settings and module guide with the selected connection. "
                          "APIs use provider billing; local servers use their own setup. Other apps use explicit "
                          "copy/paste. No library or recordings are sent. Keys stay out of patch history.",
                          juce::dontSendNotification);
    privacyLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa6b4c0));
    privacyLabel.setFont (juce::Font (12.0f));
    privacyLabel.setJustificationType (juce::Justification::topLeft);

    connectionTypeBox.setName ("AI connection type");
    // Item ids are the connection kind plus one: 2, 3 and 4 for kinds 1, 2 and 3. Kind 0 has no
    // item, and currentConnection subtracts one to get the kind back.
    connectionTypeBox.addItem ("OpenAI-compatible API / local model", 2);
    connectionTypeBox.addItem ("Claude Messages API", 3);
    connectionTypeBox.addItem ("Other AI app / copy and paste", 4);

    endpointEditor.setName ("API endpoint");
    endpointEditor.setTextToShowWhenEmpty ("Full API endpoint (https://.../chat/completions)", hintText);
    modelEditor.setName ("API model ID");
    modelEditor.setTextToShowWhenEmpty ("Model ID from your provider / local server", hintText);
    keyEditor.setName ("API key");
    keyEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    keyEditor.setTextToShowWhenEmpty ("API key (blank uses saved Keychain key)", hintText);

    checkButton.setName ("Connect Codex");
    const juce::String toolbarTip = "Opt in to online AI generation from the main toolbar using this model and your "
                                    "sound direction. Off keeps the instant offline generator. Your Apply and save "
                                    "when ready choice also applies.";
    // Each toggle's name is taken from its own button text.
    for (auto* toggle : { &aiRandomToggle, &aiRepatchToggle })
    {
        toggle->setName (toggle->getButtonText());
        toggle->setTooltip (toolbarTip);
    }

    historyBox.setName ("Prompt history");
    historyBox.setTextWhenNothingSelected ("Prompt history");
    newButton.setName ("New AI prompt");
    patchModeBox.setName ("AI patch mode");
    patchModeBox.addItem ("Edit current patch", 1);
    patchModeBox.addItem ("New patch", 2);
    rackBox.setName ("AI new patch rack");
    rackBox.addItem ("New rack", 1);
    rackBox.addItem ("Use current rack", 2);
    rackBox.setTooltip ("New rack chooses modules for your sound. Use current rack keeps the modules, positions and "
                        "case size, and creates new cabling and settings.");

    promptEditor.setName ("AI patch prompt");
    promptEditor.setMultiLine (true, true);
    promptEditor.setReturnKeyStartsNewLine (true);
    promptEditor.setInputRestrictions (ai::longestStoredPrompt);
    promptEditor.setTextToShowWhenEmpty ("Describe a sound or change...", juce::Colour (0xff8d9ca9));
    promptEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff242932));
    promptEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);

    applyToggle.setName (applyToggle.getButtonText());
    applyToggle.setToggleState (true, juce::dontSendNotification);
    generateButton.setName ("Generate AI patch");
    pasteButton.setName ("Paste AI response");
    keepButton.setName ("Keep AI patch");

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &titleLabel,       &connectionTypeBox, &presetsButton,   &endpointEditor, &modelEditor, &keyEditor,
             &structuredToggle, &saveKeyButton,     &forgetKeyButton, &statusLabel,    &checkButton, &aiRandomToggle,
             &aiRepatchToggle,  &historyBox,        &newButton,       &patchModeBox,   &rackBox,     &promptEditor,
             &applyToggle,      &generateButton,    &cancelButton,    &pasteButton,    &progressBar, &messageLabel,
             &summaryLabel,     &privacyLabel,      &beforeButton,    &afterButton,    &keepButton,  &discardButton,
             &hideButton })
        addAndMakeVisible (c);
    progressBar.setPercentageDisplay (false);

    // Kind 0 is never offered: it opens as the copy-and-paste connection.
    connection = ai::loadConnection (assistant.promptFolder);
    // The key read from file is blanked so the editor starts empty; a blank key makes requests
    // read the stored one.
    connection.apiKey = {};
    // Any kind outside 1..3 opens as otherAppKind.
    if (connection.kind < aiApiKind || connection.kind > otherAppKind)
        connection.kind = otherAppKind;
    connectionTypeBox.setSelectedId (connection.kind + 1, juce::dontSendNotification);
    endpointEditor.setText (connection.endpoint, false);
    modelEditor.setText (connection.model, false);
    structuredToggle.setToggleState (connection.structured, juce::dontSendNotification);

    const auto prefs = ai::readAiToolbarPrefs (assistant.promptFolder);
    aiRandomToggle.setToggleState (prefs.random, juce::dontSendNotification);
    aiRepatchToggle.setToggleState (prefs.repatch, juce::dontSendNotification);

    setSize (620, 930);
    // Candidate controls, Generate, Cancel, Paste and the progress bar start off; the final
    // saveConnection enables Generate through applyKindRules when the connection validates.
    setCandidateControlsEnabled (false);
    generateButton.setEnabled (false);
    cancelButton.setVisible (false);
    pasteButton.setVisible (false);
    progressBar.setVisible (false);

    assistant.record = ai::loadPromptDraft (assistant.promptFolder);
    showPromptRecord();
    reloadHistory();

    // The credential target is derived from kind and endpoint, so changing either clears the typed
    // key rather than carrying it to another target. The model is not part of the target and keeps
    // the key.
    connectionTypeBox.onChange = [this] {
        keyEditor.clear();
        saveConnection();
    };
    endpointEditor.onTextChange = [this] {
        keyEditor.clear();
        saveConnection();
    };
    modelEditor.onTextChange = [this] { saveConnection(); };
    structuredToggle.onClick = [this] { saveConnection(); };
    presetsButton.onClick = [this] {
        juce::PopupMenu menu;
        for (const auto& preset : ai::providerPresets())
            menu.addItem (preset.id, preset.label);
        // The menu answers later, so the SafePointer drops the choice if the panel was deleted
        // meanwhile; id 0 means the menu was dismissed.
        juce::Component::SafePointer<AiPatchPanel> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton), [safe] (int id) {
            if (safe != nullptr && id > 0)
                safe->choosePreset (id);
        });
    };
    saveKeyButton.onClick = [this] { showMessage (ai::saveKeyMessage (currentConnection(), keyStore())); };
    forgetKeyButton.onClick = [this] {
        // The message is built from the connection with the typed key before the editor is
        // cleared.
        const auto text = ai::forgetKeyMessage (currentConnection(), keyStore());
        keyEditor.clear();
        showMessage (text);
    };
    checkButton.onClick = [this] { checkConnection(); };
    aiRandomToggle.onClick = [this] { saveAiToolbarPrefs(); };
    aiRepatchToggle.onClick = [this] { saveAiToolbarPrefs(); };
    // History item ids are the list index plus one, as set in reloadHistory.
    historyBox.onChange = [this] { pickHistory (historyBox.getSelectedId() - 1); };
    newButton.onClick = [this] { startNewPrompt(); };
    patchModeBox.onChange = [this] {
        // The rack choice only matters for a new patch, so it shows only for mode 2.
        rackBox.setVisible (patchModeBox.getSelectedId() == 2);
        markDraft();
    };
    rackBox.onChange = [this] { markDraft(); };
    promptEditor.onTextChange = [this] { markDraft(); };
    applyToggle.onClick = [this] {
        markDraft();
        updateGenerateButtonText();
    };
    generateButton.onClick = [this] { generate(); };
    cancelButton.onClick = [this] { cancelRequest(); };
    pasteButton.onClick = [this] { pasteResponse(); };
    beforeButton.onClick = [this] {
        processor.stopPreview();
        showMessage ("Listening to the current rack. Apply + save changes it.");
    };
    afterButton.onClick = [this] {
        auto* job = assistant.job.get();
        // Only a finished job with a non-empty audition buffer can be heard; the buffer is copied,
        // so the job keeps its own.
        if (job == nullptr || ! job->done.load() || job->audition.buffer.getNumSamples() == 0)
            return;
        // The processor swaps the copy in under its preview lock and frees the old one outside it.
        processor.startPreview (std::make_unique<juce::AudioBuffer<float>> (job->audition.buffer));
        showMessage ("Listening to the candidate / 24-second preview loop.");
    };
    keepButton.onClick = [this] { applyCandidate(); };
    discardButton.onClick = [this] { discardCandidate(); };
    hideButton.onClick = [this] { hide(); };

    // Writes the normalised connection back and runs applyKindRules for visibility and the
    // Generate state.
    saveConnection();
    startTimer (100);
}

AiPatchPanel::~AiPatchPanel()
{
    // The timer is stopped first so timerCallback cannot run during teardown.
    stopTimer();
    saveDraft();
    processor.stopPreview();
    // After the job is released, a record still marked Generating belongs to a request that never
    // finished and is filed as Interrupted.
    assistant.job.reset();
    if (assistant.record.status == "Generating")
        setPromptStatus ("Interrupted", "The app closed before this request completed. Your prompt is saved.");
    // JUCE needs the look and feel detached before the look member it points to is destroyed.
    setLookAndFeel (nullptr);
}

ai::CredentialStore& AiPatchPanel::keyStore()
{
    // A null credentials pointer means the system store; the same pointer is handed to the
    // assistant in generate and checkConnection.
    return credentials != nullptr ? *credentials : ai::systemCredentialStore();
}

void AiPatchPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

AiConnection AiPatchPanel::currentConnection() const
{
    AiConnection c;
    // With no item selected the id is 0 and the kind becomes -1.
    c.kind = connectionTypeBox.getSelectedId() - 1;
    c.endpoint = endpointEditor.getText().trim();
    c.model = modelEditor.getText().trim();
    c.apiKey = keyEditor.getText().trim();
    c.structured = structuredToggle.getToggleState();
    return c;
}

juce::String AiPatchPanel::selectedModel() const
{
    // The copy-and-paste connection has no model field, so a fixed label is recorded as its model.
    return connectionTypeBox.getSelectedId() - 1 == otherAppKind ? juce::String ("External app")
                                                                 : modelEditor.getText().trim();
}

void AiPatchPanel::updateGenerateButtonText()
{
    if (connectionTypeBox.getSelectedId() - 1 == otherAppKind)
        generateButton.setButtonText ("Copy AI request");
    else
        generateButton.setButtonText (applyToggle.getToggleState() ? "Generate + apply" : "Generate preview");
}

void AiPatchPanel::showPromptRecord()
{
    const auto& record = assistant.record;
    promptEditor.setText (record.prompt, false);
    // patchModeBox id 2 means a new patch and rackBox id 2 means keep the rack; saveDraft and
    // generate read the same mapping back.
    patchModeBox.setSelectedId (record.fresh ? 2 : 1, juce::dontSendNotification);
    rackBox.setSelectedId (record.keepRack ? 2 : 1, juce::dontSendNotification);
    rackBox.setVisible (record.fresh);
    applyToggle.setToggleState (record.applyWhenReady, juce::dontSendNotification);
    updateGenerateButtonText();
    summaryLabel.setText (record.summary, juce::dontSendNotification);
    // A record still marked Generating comes from a request that did not finish earlier.
    if (record.prompt.isEmpty())
        showMessage ("Check connection, then describe a new sound or an edit.");
    else
        showMessage ("Last prompt restored. "
                     + (record.status == "Generating"
                            ? juce::String ("Previous request was interrupted; generate again.")
                            : record.status));
}

void AiPatchPanel::applyKindRules()
{
    const int kind = connection.kind;
    // Endpoint, model, key editors and key buttons exist only for aiApiKind and claudeApiKind; the
    // structured toggle only for aiApiKind, matching buildApiRequestBody, which ignores structured
    // for claudeApiKind.
    const bool api = kind == aiApiKind || kind == claudeApiKind;
    for (auto* c : std::initializer_list<juce::Component*> { &endpointEditor, &modelEditor, &keyEditor, &saveKeyButton,
                                                             &forgetKeyButton })
    {
        c->setVisible (api);
        c->setEnabled (api);
    }
    structuredToggle.setVisible (kind == aiApiKind);
    structuredToggle.setEnabled (kind == aiApiKind);
    // Check is off for the copy-and-paste kind, which has no server to contact; Generate is on
    // only when the connection validates.
    checkButton.setEnabled (kind != otherAppKind);
    connectionReady = connection.validate().isEmpty();
    generateButton.setEnabled (connectionReady);
    statusLabel.setText (ai::connectionKindName (kind)
                             + (api ? " / configured; Check connection to test" : " / manual exchange"),
                         juce::dontSendNotification);
    updateGenerateButtonText();
    // setSize only calls resized when the size changes, so resized is called directly to show or
    // hide the API rows at an unchanged size.
    setSize (getWidth(), heightFor (kind, getWidth() < 480));
    resized();
}

void AiPatchPanel::saveConnection()
{
    connection = currentConnection();
    auto stored = connection;
    // The key is blanked in the copy written to file, so the file never holds it; the in-memory
    // connection keeps the typed key.
    stored.apiKey = {};
    // A failed write keeps the connection in memory in force.
    if (! ai::saveConnectionFile (assistant.promptFolder, stored))
        showMessage ("Could not save connection settings.");
    applyKindRules();
}

void AiPatchPanel::setBusy (bool busy)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &presetsButton, &connectionTypeBox, &endpointEditor, &modelEditor, &keyEditor, &structuredToggle,
             &saveKeyButton, &forgetKeyButton, &checkButton, &patchModeBox, &rackBox, &promptEditor, &historyBox,
             &newButton, &applyToggle, &generateButton })
        c->setEnabled (! busy);
    cancelButton.setVisible (busy);
    progressBar.setVisible (busy);
    // -1 puts the JUCE ProgressBar into its indeterminate display while busy.
    progress = busy ? -1.0 : 0.0;
    // The loop above enabled every control, so applyKindRules hides and disables again what the
    // kind does not use.
    if (! busy)
        applyKindRules();
}

void AiPatchPanel::setCandidateControlsEnabled (bool on)
{
    for (auto* b : { &beforeButton, &afterButton, &keepButton, &discardButton })
    {
        b->setEnabled (on);
        b->setVisible (on);
    }
}

void AiPatchPanel::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

void AiPatchPanel::markDraft()
{
    draftDirty = true;
    // timerCallback saves once more than 600 ms have passed since the last edit: an edit at 1000
    // ms is saved on the first tick after 1600 ms.
    lastEditTime = clockMs();
}

void AiPatchPanel::saveDraft()
{
    auto& record = assistant.record;
    record.prompt = promptEditor.getText();
    record.fresh = patchModeBox.getSelectedId() == 2;
    record.keepRack = rackBox.getSelectedId() == 2;
    record.applyWhenReady = applyToggle.getToggleState();
    // The model and provider name come from the current controls, not from the record.
    record.model = selectedModel();
    record.provider = ai::connectionKindName (currentConnection().kind);
    if (! ai::writePromptDraft (assistant.promptFolder, record))
        showMessage ("Could not save prompt history. Check the local archive is writable.");
    draftDirty = false;
}

void AiPatchPanel::reloadHistory()
{
    history = ai::loadPromptHistory (assistant.promptFolder);
    historyBox.clear (juce::dontSendNotification);
    int id = 1;
    for (const auto& record : history)
        historyBox.addItem (record.prompt.replaceCharacters ("\r\n", "  ").substring (0, 60) + " / " + record.status,
                            id++);
}

void AiPatchPanel::setPromptStatus (const juce::String& status, const juce::String& summary)
{
    // The assistant records the status first; its statusText is shown and the list reloaded so the
    // entry shows the new status.
    assistant.setPromptStatus (status, summary);
    showMessage (assistant.statusText);
    reloadHistory();
}

void AiPatchPanel::saveAiToolbarPrefs()
{
    // The flags on file are read first so a failed write can put them back on the toggles, keeping
    // the toggles equal to what is stored.
    const auto stored = ai::readAiToolbarPrefs (assistant.promptFolder);
    juce::XmlElement xml ("AIToolbar");
    xml.setAttribute ("random", aiRandomToggle.getToggleState() ? 1 : 0);
    xml.setAttribute ("repatch", aiRepatchToggle.getToggleState() ? 1 : 0);
    // The folder is created first since it may not exist yet; on success afterApply, the callback
    // given to the constructor, is called.
    if (assistant.promptFolder.createDirectory().wasOk() && writeXmlFile (toolbarFile (assistant.promptFolder), xml))
    {
        if (assistant.afterApply)
            assistant.afterApply();
        return;
    }
    aiRandomToggle.setToggleState (stored.random, juce::dontSendNotification);
    aiRepatchToggle.setToggleState (stored.repatch, juce::dontSendNotification);
    showMessage ("Could not save AI button preferences.");
}

void AiPatchPanel::generate (std::optional<AiRollRequest> roll)
{
    // The draft is saved first so the prompt being sent is on file.
    saveDraft();
    ai::AiAssistant::Request request;
    request.text = promptEditor.getText();
    request.fresh = patchModeBox.getSelectedId() == 2;
    request.keepRack = rackBox.getSelectedId() == 2;
    request.applyWhenReady = applyToggle.getToggleState();
    request.model = selectedModel();
    request.connection = currentConnection();
    request.roll = std::move (roll);
    assistant.requestOptions.credentials = credentials;
    setCandidateControlsEnabled (false);
    // When the assistant refuses the request the panel stays idle and shows its reason.
    if (! assistant.generate (request))
    {
        showMessage (assistant.statusText);
        return;
    }
    setBusy (true);
    summaryLabel.setText ({}, juce::dontSendNotification);
    // For the copy-and-paste kind the assistant prepares request text instead of contacting a
    // server; it goes to the clipboard and Paste waits for the reply.
    if (assistant.waitingForPaste)
    {
        juce::SystemClipboard::copyTextToClipboard (assistant.copiedRequest);
        pasteButton.setVisible (true);
    }
    showMessage (assistant.statusText);
    reloadHistory();
}

void AiPatchPanel::startAiRoll (bool repatch)
{
    // A roll is refused while an unhandled job runs or while animOn is set.
    if (assistant.job != nullptr && ! assistant.jobHandled)
    {
        showMessage ("An AI request is already running. Cancel it before starting another AI roll.");
        return;
    }
    if (processor.parameters.state.getProperty ("animOn", false))
    {
        showMessage ("Pause Animate before AI generation so the patch stays stable.");
        return;
    }

    // A typed prompt that is not in the history yet is kept as a draft entry of its own.
    saveDraft();
    const auto draft = ai::loadPromptDraft (assistant.promptFolder);
    // The typed prompt gets its own entry when the current record has no id or its prompt differs
    // from the draft; the copy has its id blanked and status Draft.
    if (draft.prompt.isNotEmpty() && (assistant.record.id.isEmpty() || draft.prompt != assistant.record.prompt))
    {
        auto copy = draft;
        copy.id = {};
        copy.status = "Draft";
        if (! ai::savePromptRecord (assistant.promptFolder, copy))
        {
            showMessage ("Could not save your current prompt. Try again after checking the archive.");
            return;
        }
    }

    const auto model = selectedModel();
    const bool applyWhenReady = applyToggle.getToggleState();
    // A system-random seed makes each roll's request differ.
    const int seed = juce::Random::getSystemRandom().nextInt();
    auto roll = ai::buildRollRequest (processor, repatch, seed);
    // The previewed candidate and old job are dropped before the roll record replaces the current
    // one.
    processor.stopPreview();
    assistant.job.reset();
    setCandidateControlsEnabled (false);

    AiPromptRecord record;
    record.fresh = true;
    // Every roll asks for a new patch; repatch keeps the current rack.
    record.keepRack = repatch;
    record.model = model;
    record.provider = ai::connectionKindName (currentConnection().kind);
    record.applyWhenReady = applyWhenReady;
    record.prompt = roll.prompt;
    assistant.record = record;
    showPromptRecord();
    reloadHistory();
    // The roll record is written as the draft before generate, which saves again from the controls
    // just filled by showPromptRecord.
    saveDraft();
    generate (std::move (roll));
}

void AiPatchPanel::checkConnection()
{
    setCandidateControlsEnabled (false);
    assistant.requestOptions.credentials = credentials;
    assistant.checkConnection (currentConnection());
    setBusy (true);
    showMessage (assistant.statusText);
}

void AiPatchPanel::cancelRequest()
{
    // The copy-and-paste wait has no network request to stop, so it ends here and is marked
    // handled; a running job is only asked to exit, and its Cancelled result arrives through
    // timerCallback.
    if (assistant.waitingForPaste)
    {
        assistant.waitingForPaste = false;
        pasteButton.setVisible (false);
        assistant.job.reset();
        assistant.jobHandled = true;
        setBusy (false);
        setPromptStatus ("Cancelled", "Your patch is unchanged.");
    }
    else if (assistant.job != nullptr && assistant.job->isThreadRunning())
    {
        assistant.job->signalThreadShouldExit();
        showMessage ("Cancelling request... Your current patch is safe.");
    }
}

void AiPatchPanel::pasteResponse()
{
    // A paste is accepted only while a copy-and-paste request is waiting.
    if (! assistant.waitingForPaste || assistant.job == nullptr)
        return;
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isEmpty())
    {
        showMessage ("Copy the complete JSON response from your AI app first.");
        return;
    }
    assistant.pasteResponse (text);
    pasteButton.setVisible (false);
}

void AiPatchPanel::applyCandidate()
{
    const bool applied = assistant.applyCandidate();
    showMessage (assistant.statusText);
    reloadHistory();
    // The panel hides only when the candidate was applied; otherwise it stays open with the
    // assistant's message.
    if (applied)
    {
        setCandidateControlsEnabled (false);
        hide();
    }
}

void AiPatchPanel::discardCandidate()
{
    processor.stopPreview();
    assistant.job.reset();
    setCandidateControlsEnabled (false);
    setPromptStatus ("Discarded", "Your patch is unchanged.");
}

void AiPatchPanel::pickHistory (int index)
{
    // The index must be inside the loaded history, and switching is refused while a job is running
    // and not yet handled.
    if (index < 0 || index >= (int) history.size() || (assistant.job != nullptr && ! assistant.jobHandled))
        return;
    // The current prompt is saved before switching, and the chosen record is saved again as the
    // new draft once shown.
    saveDraft();
    processor.stopPreview();
    assistant.job.reset();
    setCandidateControlsEnabled (false);
    assistant.record = history[(size_t) index];
    showPromptRecord();
    saveDraft();
}

void AiPatchPanel::startNewPrompt()
{
    // The model is read before anything is reset; the new record asks for a new patch with a new
    // rack, applied when ready.
    const auto model = selectedModel();
    saveDraft();
    processor.stopPreview();
    assistant.job.reset();
    setCandidateControlsEnabled (false);
    AiPromptRecord fresh;
    fresh.id = fresh.prompt = fresh.status = fresh.summary = fresh.updated = {};
    fresh.fresh = true;
    fresh.applyWhenReady = true;
    fresh.keepRack = false;
    fresh.model = model;
    fresh.provider = ai::connectionKindName (connectionTypeBox.getSelectedId() - 1);
    assistant.record = fresh;
    showPromptRecord();
    // Id 0 clears the history selection without calling pickHistory.
    historyBox.setSelectedId (0, juce::dontSendNotification);
    saveDraft();
    // JUCE can only give keyboard focus to a showing component.
    if (isShowing())
        promptEditor.grabKeyboardFocus();
}

void AiPatchPanel::hide()
{
    saveDraft();
    processor.stopPreview();
    if (hideCallback)
        hideCallback();
}

void AiPatchPanel::timerCallback()
{
    if (draftDirty && clockMs() - lastEditTime > 600.0)
        saveDraft();

    auto* job = assistant.job.get();
    // Nothing is polled with no job, a job already handled, or while waiting for a paste.
    if (job == nullptr || assistant.jobHandled || assistant.waitingForPaste)
        return;

    if (job->done.load())
    {
        // jobHandled is set first so a finished job is handled on one tick only.
        assistant.jobHandled = true;
        assistant.busy = false;
        setBusy (false);
        // An empty message means success.
        const bool ok = job->message.isEmpty();
        if (job->checkOnly)
        {
            // A failed check keeps Generate on while the settings still validate, so a check
            // failure alone does not block generating.
            connectionReady = ok || currentConnection().validate().isEmpty();
            statusLabel.setText (ai::connectionKindName (job->connection.kind)
                                     + (ok ? " / connection checked" : " / needs attention"),
                                 juce::dontSendNotification);
            generateButton.setEnabled (connectionReady);
            showMessage (ok ? "Connection checked. Generate + apply changes the rack and saves an undoable version."
                            : job->message);
        }
        else if (ok)
        {
            setCandidateControlsEnabled (true);
            summaryLabel.setText (job->summary, juce::dontSendNotification);
            setPromptStatus ("Preview ready", "Use After to hear it, then Apply + save to change the rack.");
            // With applyWhenReady the candidate is applied right after being marked ready, which
            // also hides the panel when it succeeds.
            if (job->applyWhenReady)
                applyCandidate();
        }
        else
        {
            // The cancel texts of requestApiPatch begin with Cancelled, so such a result is filed
            // as Cancelled rather than Could not finish.
            setPromptStatus (job->message.startsWith ("Cancelled") ? "Cancelled" : "Could not finish", job->message);
        }
        return;
    }

    // Check-only jobs show no progress text, so the message set by checkConnection stays.
    if (! job->checkOnly)
        showMessage (ai::progressText (job->stage.load(), job->model, job->elapsedSeconds.load(),
                                       job->secondsSinceData.load(), job->receiving.load()));
}

void AiPatchPanel::choosePreset (int presetId)
{
    for (const auto& preset : ai::providerPresets())
    {
        if (preset.id != presetId)
            continue;
        // sendNotificationSync runs the type box's onChange at once when the kind changes,
        // clearing the key and saving; the fields below are then filled and saved again.
        connectionTypeBox.setSelectedId (preset.kind + 1, juce::sendNotificationSync);
        endpointEditor.setText (preset.endpoint, false);
        keyEditor.clear();
        // A preset sets only kind, endpoint and structured, so the model is left blank for the
        // user.
        modelEditor.setText ({}, false);
        structuredToggle.setToggleState (preset.structured, juce::dontSendNotification);
        saveConnection();
    }
}

void AiPatchPanel::resized()
{
    // Rows are stacked from the top at fixed heights; below 480 pixels wide the margin shrinks,
    // Paste gets its own row and the candidate buttons take two rows.
    const bool narrow = getWidth() < 480;
    const int m = narrow ? 12 : 18;
    auto area = getLocalBounds().reduced (m);
    auto row = [&area] (int h) { return area.removeFromTop (h); };
    auto gap = [&area] (int h) { area.removeFromTop (h); };

    titleLabel.setBounds (row (30));
    gap (8);
    {
        auto r = row (30);
        presetsButton.setBounds (r.removeFromRight (130));
        r.removeFromRight (8);
        connectionTypeBox.setBounds (r);
    }
    gap (6);
    // The API rows are laid out only for API kinds; applyKindRules hides them otherwise and sizes
    // the panel with heightFor.
    if (connection.kind == aiApiKind || connection.kind == claudeApiKind)
    {
        endpointEditor.setBounds (row (28));
        gap (4);
        modelEditor.setBounds (row (28));
        gap (4);
        keyEditor.setBounds (row (28));
        auto r = row (30);
        saveKeyButton.setBounds (r.removeFromLeft (180));
        forgetKeyButton.setBounds (r.removeFromLeft (160));
        structuredToggle.setBounds (row (30));
        gap (10);
    }
    {
        auto r = row (30);
        checkButton.setBounds (r.removeFromRight (145));
        statusLabel.setBounds (r);
    }
    gap (10);
    {
        auto r = row (36);
        aiRandomToggle.setBounds (r.removeFromLeft (r.getWidth() / 2));
        aiRepatchToggle.setBounds (r);
    }
    gap (12);
    {
        auto r = row (30);
        newButton.setBounds (r.removeFromRight (65));
        r.removeFromRight (8);
        historyBox.setBounds (r);
    }
    gap (10);
    {
        auto r = row (30);
        patchModeBox.setBounds (r.removeFromLeft (narrow ? r.getWidth() / 2 : 210));
        r.removeFromLeft (10);
        rackBox.setBounds (r);
    }
    gap (8);
    promptEditor.setBounds (row (105));
    gap (6);
    applyToggle.setBounds (row (26));
    gap (8);
    {
        auto r = row (32);
        generateButton.setBounds (r.removeFromLeft (160));
        r.removeFromLeft (8);
        cancelButton.setBounds (r.removeFromLeft (narrow ? 125 : 145));
        if (narrow)
        {
            gap (6);
            pasteButton.setBounds (row (32));
        }
        else
        {
            r.removeFromLeft (8);
            pasteButton.setBounds (r);
        }
    }
    gap (10);
    progressBar.setBounds (row (8));
    gap (8);
    messageLabel.setBounds (row (54));
    summaryLabel.setBounds (row (60));

    // The candidate buttons take the bottom strip first, and the privacy label fills what is left
    // between them and the summary.
    auto block = area.removeFromBottom (narrow ? 70 : 32);
    auto first = narrow ? block.removeFromTop (32) : block;
    beforeButton.setBounds (first.removeFromLeft (72));
    first.removeFromLeft (6);
    afterButton.setBounds (first.removeFromLeft (72));
    auto second = narrow ? block.withTrimmedTop (6) : first.withTrimmedLeft (10);
    keepButton.setBounds (second.removeFromLeft (114));
    second.removeFromLeft (6);
    discardButton.setBounds (second.removeFromLeft (80));
    hideButton.setBounds (second.removeFromRight (65));
    privacyLabel.setBounds (area.withTrimmedBottom (8));
}

std::unique_ptr<AiPatchPanel> createAiPatchPanel (TulvexProcessor& processor, std::function<void()> afterApply)
{
    // The panel's assistant is built on the patch archive folder.
    return std::make_unique<AiPatchPanel> (processor, patchArchiveFolder(), std::move (afterApply));
}

} // namespace tulvex
