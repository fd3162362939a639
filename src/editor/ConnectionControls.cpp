/*
 * Builds the MIDI and OSC connection panel, whose controls are loaded from and saved to "io*"
 * properties of the processor's parameter state. The device menus are built from the lister's
 * lists, with the lists last shown kept so that a menu item ID can be mapped back to a device
 * identifier. Apply writes every setting to the state, copies channel, CC, clock and transport
 * into the processor's ioBus atomics, and reopens the processor's connections. A once-a-second
 * timer rebuilds the device menus when the device set changes and refreshes the status line. Once
 * the editor that opened the panel is gone, the timer closes the panel instead.
 */
#include "editor/ConnectionControls.h"

#include "engine/SystemMidiDevices.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace tulvex
{

namespace
{
// The non-ASCII characters are UTF-8 byte escapes, read as UTF-8 when the label is set. The
// literal is split after each escape because a hex escape would otherwise absorb any following hex
// digit, such as the "4" or "10".
const char* const helpText = "Rack Translator to patch MIDI and OSC. OUT jacks bring signals IN from devices. IN jacks "
                             "SEND to devices.\n"
                             "MIDI: pitch 0 V = C4, 0.1 V/semitone; gate > 2.5 V; velocity/CC 0\xe2\x80\x93"
                             "10 V. Clock OUT is 24 pulses/beat.\n"
                             "OSC: /vnx/cv/1\xe2\x80\x93"
                             "4 (\xe2\x88\x92"
                             "10\xe2\x80\xa6"
                             "10) or /vnx/gate/1\xe2\x80\x93"
                             "4 (0/1). Sends CV at 50 Hz. OSC is control data, not audio.\n"
                             "Choose devices here, or use the host's MIDI routing. Settings take effect when you tap "
                             "Apply.";

// Sets the text without a notification, so no label listeners fire while the panel is being built.
void setupLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
}
} // namespace

ConnectionControls::ConnectionControls (TulvexProcessor& rackProcessor, MidiDevices* deviceLister) :
    processor (rackProcessor)
{
    // With no lister given, the panel makes and owns one of its own. `lister` points at whichever
    // one is used.
    if (deviceLister == nullptr)
    {
        ownLister = std::make_unique<SystemMidiDevices>();
        deviceLister = ownLister.get();
    }
    lister = deviceLister;

    auto& state = processor.parameters.state;
    setTitle ("MIDI and OSC connections");

    setupLabel (title, "MIDI + OSC / external connections");
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    setupLabel (inputLabel, "MIDI input");
    setupLabel (outputLabel, "MIDI output");
    setupLabel (channelLabel, "Receive channel / Send channel / CC");
    setupLabel (portLabel, "OSC receive port / Send port");
    setupLabel (hostLabel, "OSC destination (IP address or host)");
    setupLabel (helpLabel, juce::String (juce::CharPointer_UTF8 (helpText)));
    helpLabel.setFont (juce::Font (12.0f));
    helpLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setJustificationType (juce::Justification::topLeft);

    const auto name = [] (juce::ComboBox& menu, const char* text) {
        menu.setName (text);
        menu.setTitle (text);
    };
    name (inputMenu, "MIDI input device");
    name (outputMenu, "MIDI output device");
    name (receiveChannelMenu, "MIDI receive channel");
    name (sendChannelMenu, "MIDI send channel");
    name (ccMenu, "MIDI CC number");

    // ComboBox item IDs must be non-zero, so each value is shifted. "All channels" (stored as 0)
    // gets ID 1, and channel 5 gets ID 6. Send channels use the channel itself as the ID, and CC n
    // gets ID n+1.
    receiveChannelMenu.addItem ("All channels", 1);
    for (int channel = 1; channel <= 16; ++channel)
    {
        receiveChannelMenu.addItem ("Ch " + juce::String (channel), channel + 1);
        sendChannelMenu.addItem ("Ch " + juce::String (channel), channel);
    }
    for (int cc = 0; cc <= 127; ++cc)
        ccMenu.addItem ("CC " + juce::String (cc), cc + 1);

    // Reverses the shifts used when the menus were filled. A missing property falls back to its
    // default: all channels, send channel 1, CC 1, clock and transport on, OSC off.
    receiveChannelMenu.setSelectedId ((int) state.getProperty ("ioInputChannel", 0) + 1, juce::dontSendNotification);
    sendChannelMenu.setSelectedId ((int) state.getProperty ("ioOutputChannel", 1), juce::dontSendNotification);
    ccMenu.setSelectedId ((int) state.getProperty ("ioCC", 1) + 1, juce::dontSendNotification);
    clockToggle.setToggleState ((bool) state.getProperty ("ioClock", true), juce::dontSendNotification);
    transportToggle.setToggleState ((bool) state.getProperty ("ioTransport", true), juce::dontSendNotification);
    oscToggle.setToggleState ((bool) state.getProperty ("ioOSC", false), juce::dontSendNotification);

    // Ports accept up to five digits, so at most 99999 can be typed.
    receivePortField.setInputRestrictions (5, "0123456789");
    sendPortField.setInputRestrictions (5, "0123456789");
    hostField.setInputRestrictions (253);
    receivePortField.setText (state.getProperty ("ioReceivePort", "9000").toString(), false);
    sendPortField.setText (state.getProperty ("ioSendPort", "9001").toString(), false);
    hostField.setText (state.getProperty ("ioHost", "127.0.0.1").toString(), false);

    pairButton.setEnabled (juce::BluetoothMidiDevicePairingDialogue::isAvailable());
    pairButton.onClick = [] { juce::BluetoothMidiDevicePairingDialogue::open(); };
    applyButton.onClick = [this] { applyConnections(); };
    panicButton.onClick = [this] { panic(); };

    for (auto* c : std::initializer_list<juce::Component*> {
             &title,           &inputLabel,         &inputMenu,       &outputLabel, &outputMenu,
             &channelLabel,    &receiveChannelMenu, &sendChannelMenu, &ccMenu,      &clockToggle,
             &transportToggle, &pairButton,         &oscToggle,       &portLabel,   &receivePortField,
             &sendPortField,   &hostLabel,          &hostField,       &applyButton, &panicButton,
             &statusLabel,     &helpLabel })
        addAndMakeVisible (c);

    // The forced refresh selects the stored devices. Calling the timer now fills the status line
    // at once rather than a second later.
    refreshDevices (true);
    setSize (390, 710);
    startTimer (1000);
    timerCallback();
}

ConnectionControls::~ConnectionControls()
{
    stopTimer();
}

void ConnectionControls::fillDeviceMenu (juce::ComboBox& menu, const juce::Array<juce::MidiDeviceInfo>& devices,
                                         const juce::String& wanted)
{
    // Item 1 is "None / host MIDI" and device i gets ID i+2, so wanted == devices[1].identifier
    // selects ID 3. An empty or unmatched identifier leaves None selected. With duplicate
    // identifiers, the last match wins.
    menu.clear (juce::dontSendNotification);
    menu.addItem ("None / host MIDI", 1);
    int selected = 1;
    for (int i = 0; i < devices.size(); ++i)
    {
        menu.addItem (devices[i].name, i + 2);
        if (wanted.isNotEmpty() && devices[i].identifier == wanted)
            selected = i + 2;
    }
    menu.setSelectedId (selected, juce::dontSendNotification);
}

juce::String ConnectionControls::selectedIdentifier (const juce::ComboBox& menu,
                                                     const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // None (ID 1) gives position -1 and no selection (ID 0) gives -2. Both yield an empty
    // identifier.
    const int position = menu.getSelectedId() - 2;
    return juce::isPositiveAndBelow (position, devices.size()) ? devices[position].identifier : juce::String();
}

void ConnectionControls::refreshDevices (bool force)
{
    const auto inputs = lister->inputDevices();
    const auto outputs = lister->outputDevices();

    juce::String signature;
    for (const auto& device : inputs)
        signature << "I" << device.identifier << device.name;
    for (const auto& device : outputs)
        signature << "O" << device.identifier << device.name;

    if (! force && signature == deviceSignature)
        return;
    deviceSignature = signature;

    const auto& state = processor.parameters.state;
    // Unforced, the current menu choices are read against the old lists before those lists are
    // replaced, so an unapplied choice survives the rebuild.
    const auto wantedInput =
        force ? state.getProperty ("ioInputDevice").toString() : selectedIdentifier (inputMenu, inputDevices);
    const auto wantedOutput =
        force ? state.getProperty ("ioOutputDevice").toString() : selectedIdentifier (outputMenu, outputDevices);
    inputDevices = inputs;
    outputDevices = outputs;
    fillDeviceMenu (inputMenu, inputDevices, wantedInput);
    fillDeviceMenu (outputMenu, outputDevices, wantedOutput);
}

void ConnectionControls::setOwner (juce::Component* editor)
{
    // The SafePointer becomes null when the editor is deleted. `ownerWasSet` tells that case apart
    // from a panel that never had an owner, which keeps working.
    owner = editor;
    ownerWasSet = true;
}

bool ConnectionControls::ownerGone() const
{
    return owner == nullptr && ownerWasSet;
}

void ConnectionControls::applyConnections()
{
    // Once the owner is gone the processor may be gone too, so it is not touched.
    if (ownerGone())
        return;
    const auto inputId = selectedIdentifier (inputMenu, inputDevices);
    const auto outputId = selectedIdentifier (outputMenu, outputDevices);
    // These clamps undo the ID shifts and also cover an empty selection. Receive ID 0 gives -1,
    // clamped to 0 (all channels); send ID 0 gives 1; CC ID 0 gives -1, clamped to 0.
    const int inputChannel = juce::jlimit (0, 16, receiveChannelMenu.getSelectedId() - 1);
    const int outputChannel = juce::jlimit (1, 16, sendChannelMenu.getSelectedId());
    const int cc = juce::jlimit (0, 127, ccMenu.getSelectedId() - 1);
    const bool clock = clockToggle.getToggleState();
    const bool transport = transportToggle.getToggleState();
    const bool osc = oscToggle.getToggleState();
    const auto host = hostField.getText().trim();

    auto& state = processor.parameters.state;
    // A null UndoManager keeps these changes out of undo.
    state.setProperty ("ioInputDevice", inputId, nullptr);
    state.setProperty ("ioOutputDevice", outputId, nullptr);
    state.setProperty ("ioInputChannel", inputChannel, nullptr);
    state.setProperty ("ioOutputChannel", outputChannel, nullptr);
    state.setProperty ("ioCC", cc, nullptr);
    state.setProperty ("ioClock", clock, nullptr);
    state.setProperty ("ioTransport", transport, nullptr);
    state.setProperty ("ioOSC", osc, nullptr);
    state.setProperty ("ioReceivePort", receivePortField.getText(), nullptr);
    state.setProperty ("ioSendPort", sendPortField.getText(), nullptr);
    state.setProperty ("ioHost", host, nullptr);

    auto& bus = processor.ioBus;
    // The bus values are atomics, so they can be read off the message thread without locks.
    bus.inputChannel.store (inputChannel);
    bus.outputChannel.store (outputChannel);
    bus.ccNumber.store (cc);
    bus.followClock.store (clock);
    bus.followTransport.store (transport);

    // The problem text, if any, is kept by the connections and shown through statusText.
    processor.connections.open (inputId, outputId, osc, receivePortField.getText().getIntValue(), host,
                                sendPortField.getText().getIntValue());
    // Runs the timer's work now so the connections' new status shows straight away.
    timerCallback();
}

void ConnectionControls::panic()
{
    if (ownerGone())
        return;
    // Only raises request flags on the bus; nothing is sent from the panel itself.
    processor.ioBus.resetNotesRequest.store (true);
    processor.ioBus.silenceOutputRequest.store (true);
}

void ConnectionControls::timerCallback()
{
    // The timer is stopped before the call-out box is dismissed, and the function returns before
    // anything reads the processor.
    if (ownerGone())
    {
        stopTimer();
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
        return;
    }
    // Cheap when nothing changed: the menus are rebuilt only when the device signature differs.
    refreshDevices (false);
    const auto& bus = processor.ioBus;
    juce::String status = processor.connections.statusText();
    status << "\nMIDI " << bus.midiInCount.load() << " in / " << bus.midiOutCount.load() << " out   OSC "
           << bus.oscInCount.load() << " in / " << bus.oscOutCount.load() << " out";
    statusLabel.setText (status, juce::dontSendNotification);
}

void ConnectionControls::resized()
{
    // The fixed rows plus the 12 px margins take 586 px, which leaves the help text 124 px at the
    // panel's 390 x 710 size.
    auto area = getLocalBounds().reduced (12);
    // Never takes more than remains, so on a short panel the later rows get zero height rather
    // than negative bounds.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    // Splits a row into two equal halves, each shrunk by `inset` on every side.
    const auto halves = [] (juce::Rectangle<int> row, juce::Component& left, juce::Component& right, int inset) {
        left.setBounds (row.removeFromLeft (row.getWidth() / 2).reduced (inset));
        right.setBounds (row.reduced (inset));
    };

    title.setBounds (take (30));
    inputLabel.setBounds (take (22));
    inputMenu.setBounds (take (40));
    outputLabel.setBounds (take (22));
    outputMenu.setBounds (take (40));
    channelLabel.setBounds (take (24));
    {
        auto row = take (40);
        const int third = row.getWidth() / 3;
        receiveChannelMenu.setBounds (row.removeFromLeft (third).reduced (2));
        sendChannelMenu.setBounds (row.removeFromLeft (third).reduced (2));
        ccMenu.setBounds (row.reduced (2));
    }
    halves (take (36), clockToggle, transportToggle, 0);
    pairButton.setBounds (take (40));
    take (6);
    oscToggle.setBounds (take (40));
    portLabel.setBounds (take (22));
    halves (take (40), receivePortField, sendPortField, 2);
    hostLabel.setBounds (take (22));
    hostField.setBounds (take (40));
    take (8);
    halves (take (44), applyButton, panicButton, 2);
    statusLabel.setBounds (take (46));
    // The help text gets whatever height the rows above leave.
    helpLabel.setBounds (area);
}

} // namespace tulvex
