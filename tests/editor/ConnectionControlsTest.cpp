/*
 * Tests the MIDI and OSC connections panel against a real processor and fake MIDI devices.
 * PanelRig holds the devices, the processor and the panel; tests store settings first, then open
 * the panel and drive its controls. Some calls act at once (timerCallback refreshes the device
 * lists and the status line, applyConnections applies). Button clicks act only once
 * runPostedMessages has run. Results are read from the stored state, from the processor's ioBus
 * values, and from the Translator's jacks after an audio block.
 */
#include "editor/ConnectionControls.h"
#include "engine/ConnectionsTestSupport.h"
#include "engine/FakeMidiDevices.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// The destructor destroys the panel before closing the processor's connections, ahead of the
// members' own destruction.
struct PanelRig
{
    PanelRig()
    {
        // Menu ids follow this order: 1 is "None / host MIDI", 2 is keys-in, 3 is pads-in;
        // synth-out is output id 2.
        devices.addInput ("keys-in");
        devices.addInput ("pads-in");
        devices.addOutput ("synth-out");
    }

    ~PanelRig()
    {
        panel.reset();
        processor.connections.close();
    }

    // Tests that check starting values set the stored state before calling this, so the new panel
    // shows them.
    ConnectionControls& open()
    {
        panel = std::make_unique<ConnectionControls> (processor, &devices);
        return *panel;
    }

    // One audio block of the running processor; returns the Translator after it.
    const Module& block (juce::MidiBuffer midi = {})
    {
        // Each call runs one block of blockSize samples, so the Translator's jacks then hold that
        // block's output.
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor.processBlock (buffer, midi);
        return *processor.graph.getModule (processor.translatorIndex);
    }

    static juce::StringArray itemTexts (const juce::ComboBox& menu)
    {
        juce::StringArray texts;
        for (int i = 0; i < menu.getNumItems(); ++i)
            texts.add (menu.getItemText (i));
        return texts;
    }

    // Tests read samples 0 and 255 of a jack to see a value hold over the whole block.
    static constexpr int blockSize = 256;
    FakeMidiDevices devices;
    TulvexProcessor processor;
    std::unique_ptr<ConnectionControls> panel;
};

TEST (ConnectionControls, ControlsStartFromTheStoredSettings)
{
    PanelRig rig;
    auto& state = rig.processor.parameters.state;
    state.setProperty ("ioInputDevice", "pads-in", nullptr);
    state.setProperty ("ioInputChannel", 5, nullptr);
    state.setProperty ("ioCC", 74, nullptr);
    state.setProperty ("ioClock", false, nullptr);
    auto& panel = rig.open();

    EXPECT_EQ (panel.getTitle(), "MIDI and OSC connections");
    EXPECT_EQ (panel.getWidth(), 390);
    EXPECT_EQ (panel.getHeight(), 710);
    EXPECT_EQ (panel.inputMenu.getTitle(), "MIDI input device");
    // Each fake device is listed with a "Fake " prefix after the none entry.
    EXPECT_EQ (PanelRig::itemTexts (panel.inputMenu),
               juce::StringArray ({ "None / host MIDI", "Fake keys-in", "Fake pads-in" }));
    EXPECT_EQ (panel.inputMenu.getText(), "Fake pads-in");
    EXPECT_EQ (panel.outputMenu.getText(), "None / host MIDI");
    EXPECT_EQ (panel.receiveChannelMenu.getText(), "Ch 5");
    EXPECT_EQ (panel.receiveChannelMenu.getItemText (0), "All channels");
    EXPECT_EQ (panel.sendChannelMenu.getText(), "Ch 1");
    EXPECT_EQ (panel.ccMenu.getText(), "CC 74");
    // One item for each CC number 0 to 127; an item's id is the number plus one (id 12 is CC 11).
    EXPECT_EQ (panel.ccMenu.getNumItems(), 128);
    EXPECT_FALSE (panel.clockToggle.getToggleState());
    EXPECT_TRUE (panel.transportToggle.getToggleState());
    EXPECT_FALSE (panel.oscToggle.getToggleState());
    EXPECT_EQ (panel.receivePortField.getText(), "9000");
    EXPECT_EQ (panel.hostField.getText(), "127.0.0.1");
    EXPECT_FALSE (panel.pairButton.isEnabled()); // no pairing dialogue on Linux
    EXPECT_TRUE (panel.statusLabel.getText().startsWith ("Connections off / host MIDI available\nMIDI 0 in / 0 out"));

    // Typed text: digits only, five at most.
    panel.receivePortField.clear();
    // The letter is dropped and the seven digits are cut to five, giving 12345.
    panel.receivePortField.insertTextAtCaret ("12a34567");
    EXPECT_EQ (panel.receivePortField.getText(), "12345");
}

TEST (ConnectionControls, DeviceListsFollowTheListerAndKeepTheSelection)
{
    PanelRig rig;
    auto& panel = rig.open();
    panel.inputMenu.setSelectedId (3); // pads-in
    panel.outputMenu.setSelectedId (2);

    rig.devices.addInput ("drums-in");
    // Called directly to refresh the lists without waiting for the timer.
    panel.timerCallback();
    EXPECT_EQ (PanelRig::itemTexts (panel.inputMenu).size(), 4);
    // Adding a device keeps the selection on pads-in, now one of four items.
    EXPECT_EQ (panel.inputMenu.getText(), "Fake pads-in");

    // With its selected devices gone, each menu falls back to id 1, the none entry.
    rig.devices.removeInput ("pads-in");
    rig.devices.removeOutput ("synth-out");
    panel.timerCallback();
    EXPECT_EQ (PanelRig::itemTexts (panel.inputMenu),
               juce::StringArray ({ "None / host MIDI", "Fake keys-in", "Fake drums-in" }));
    EXPECT_EQ (panel.inputMenu.getSelectedId(), 1);
    EXPECT_EQ (panel.outputMenu.getSelectedId(), 1);
}

TEST (ConnectionControls, ApplyStoresSettingsAndExplainsARefusedPort)
{
    PanelRig rig;
    auto& panel = rig.open();
    // Receive ids are the channel plus one (id 1 is All channels), so id 4 stores 3; send ids
    // equal the channel, so id 9 stores 9.
    panel.receiveChannelMenu.setSelectedId (4); // Ch 3
    panel.sendChannelMenu.setSelectedId (9);
    panel.ccMenu.setSelectedId (12); // CC 11
    panel.transportToggle.setToggleState (false, juce::dontSendNotification);
    panel.oscToggle.setToggleState (true, juce::dontSendNotification);
    // Port 80 is under 1024, so OSC is refused, yet the text is still stored; the host is stored
    // trimmed.
    panel.receivePortField.setText ("80");
    panel.hostField.setText ("  localhost ");
    panel.applyButton.triggerClick();
    // Apply's click acts through posted messages, which must run before anything is checked.
    ASSERT_TRUE (tulvex::test::runPostedMessages());

    const auto& state = rig.processor.parameters.state;
    EXPECT_EQ (state["ioReceivePort"].toString(), "80");
    EXPECT_EQ (state["ioHost"].toString(), "localhost");
    EXPECT_EQ (state["ioInputDevice"].toString(), "");
    EXPECT_EQ ((int) state["ioInputChannel"], 3);
    EXPECT_EQ ((int) state["ioOutputChannel"], 9);
    EXPECT_EQ ((int) state["ioCC"], 11);
    EXPECT_TRUE ((bool) state["ioOSC"]);
    EXPECT_FALSE ((bool) state["ioTransport"]);
    // The applied values also reach ioBus, which the processing side reads.
    EXPECT_EQ (rig.processor.ioBus.inputChannel.load(), 3);
    EXPECT_EQ (rig.processor.ioBus.outputChannel.load(), 9);
    EXPECT_EQ (rig.processor.ioBus.ccNumber.load(), 11);
    EXPECT_FALSE (rig.processor.ioBus.followTransport.load());
    EXPECT_TRUE (panel.statusLabel.getText().startsWith (
        juce::String (juce::CharPointer_UTF8 ("OSC needs ports 1024\xe2\x80\x93"
                                              "65535 and a destination host."))))
        << panel.statusLabel.getText();
}

// Real UDP on loopback: the panel's Apply opens the receiver, a datagram sent to it reaches the
// Translator's OSC jack in the next block.
TEST (ConnectionControls, OscThroughApplyReachesTheTranslator)
{
    PanelRig rig;
    // The processor must be prepared before blocks are run.
    rig.processor.prepareToPlay (48000.0, PanelRig::blockSize);
    // A cable reads the jack, as in a patch: a jack nobody reads is left unwritten.
    rig.processor.addCable ({ rig.processor.translatorIndex, Translator::oscOut2,
                              rig.processor.moduleIndexForKey ("envA"), ThrusterArray::trig1, -1 });
    auto& panel = rig.open();
    // Receive and send each take their own free port.
    const int receivePort = freeUdpPort();
    panel.oscToggle.setToggleState (true, juce::dontSendNotification);
    panel.receivePortField.setText (juce::String (receivePort));
    panel.sendPortField.setText (juce::String (freeUdpPort()));
    panel.applyConnections();
    EXPECT_TRUE (panel.statusLabel.getText().startsWith ("MIDI / OSC ready\n")) << panel.statusLabel.getText();

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", receivePort));
    ASSERT_TRUE (sender.send (juce::OSCMessage (juce::OSCAddressPattern ("/vnx/cv/2"), 4.25f)));
    // Waits for the receiver to count the datagram, so the block runs after the value has arrived.
    ASSERT_TRUE (waitUntil ([&] { return rig.processor.ioBus.oscInCount.load() >= 1; }));

    const auto& translator = rig.block();
    // "/vnx/cv/2" with 4.25 comes out on oscOut2 and holds from the first sample to the last.
    const auto& jack = translator.outputs[(size_t) Translator::oscOut2].buffer;
    EXPECT_NEAR (jack[0], 4.25f, 1e-4f);
    EXPECT_NEAR (jack[PanelRig::blockSize - 1], 4.25f, 1e-4f);

    panel.timerCallback();
    // The sender side sends CV values on its own at 50 Hz, so only the received count is fixed.
    EXPECT_TRUE (panel.statusLabel.getText().contains ("\nMIDI 0 in / 0 out   OSC 1 in / "))
        << panel.statusLabel.getText();
}

TEST (ConnectionControls, PanicDropsHeldNotes)
{
    PanelRig rig;
    rig.processor.prepareToPlay (48000.0, PanelRig::blockSize);
    auto& panel = rig.open();

    juce::MidiBuffer noteOn;
    // Note 60 on channel 1 at velocity 100, at the block's first sample.
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Runs one block and reads the last sample of the pulse jack: above 2.5 while a note is held,
    // below 0.5 once none is.
    const auto gateAfter = [&] (juce::MidiBuffer midi) {
        return rig.block (midi).outputs[(size_t) Translator::pulseOut].buffer[PanelRig::blockSize - 1];
    };
    ASSERT_GT (gateAfter (noteOn), 2.5f);
    // The next block, with no MIDI, keeps the gate high because the note is still held.
    ASSERT_GT (gateAfter ({}), 2.5f); // held

    panel.panicButton.triggerClick();
    // Panic's click also acts through posted messages, which must run before the next block.
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_LT (gateAfter ({}), 0.5f);
}

} // namespace
} // namespace tulvex::test
