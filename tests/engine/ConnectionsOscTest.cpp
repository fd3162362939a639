#include "engine/Connections.h"
#include "engine/FakeMidiDevices.h"
#include "engine/OscProtocol.h"
#include "modules/Translator.h"
#include "ConnectionsTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace tulvex
{
namespace
{

using test::waitUntil;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

//==============================================================================================
TEST (OscProtocol, AddressesMatchOnlyTheEightChannelsExactly)
{
    struct Case
    {
        const char* address;
        OscTarget target;
        int channel;
    };
    const Case cases[] = {
        { "/vnx/cv/1", OscTarget::cv, 1 },
        { "/vnx/cv/4", OscTarget::cv, 4 },
        { "/vnx/gate/1", OscTarget::gate, 1 },
        { "/vnx/gate/3", OscTarget::gate, 3 },
        { "/vnx/cv/0", OscTarget::none, 0 },
        { "/vnx/cv/5", OscTarget::none, 0 },
        { "/vnx/gate/9", OscTarget::none, 0 },
        { "/vnx/cv/10", OscTarget::none, 0 },
        { "/vnx/cv/", OscTarget::none, 0 },
        { "/vnx/cv/1/x", OscTarget::none, 0 },
        { "/vnx/CV/1", OscTarget::none, 0 },
        { "vnx/cv/1", OscTarget::none, 0 },
        { "/vnx/cv/*", OscTarget::none, 0 },
        { "/vnx/gates/1", OscTarget::none, 0 },
        { "", OscTarget::none, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        const auto parsed = parseOscAddress (c.address);
        EXPECT_EQ (parsed.target, c.target);
        EXPECT_EQ (parsed.channel, c.channel);
    }
}

TEST (OscProtocol, RateWindowAdmitsAtMost4096PerSecond)
{
    uint32_t start = 0;
    int count = 0;

    EXPECT_TRUE (admitOscMessage (5000, start, count)); // opens a window at 5000
    for (int i = 1; i < 4096; ++i)
        ASSERT_TRUE (admitOscMessage (5000 + (uint32_t) (i % 1000), start, count)) << i;
    EXPECT_FALSE (admitOscMessage (5500, start, count));
    EXPECT_FALSE (admitOscMessage (5999, start, count));
    EXPECT_TRUE (admitOscMessage (6000, start, count)); // a new window
    EXPECT_EQ (start, 6000u);
    EXPECT_EQ (count, 1);

    // Across the 32-bit wrap of the millisecond counter the window still lasts 1000 ms.
    start = 0xffffff00u;
    count = 4096;
    EXPECT_FALSE (admitOscMessage (0x10u, start, count)); // 272 ms into the window
    EXPECT_TRUE (admitOscMessage (0xffffff00u + 1000u, start, count));
}

//==============================================================================================
// A Translator on its own bus, connections sending OSC to a loopback sink and receiving on a
// free port, and a sender that talks to that port over UDP. The rate window runs on the real
// millisecond counter unless a clock is given.
struct OscRig
{
    static constexpr int blockSize = 64;

    explicit OscRig (std::function<uint32_t()> oscClockMs = nullptr) :
        connections (bus.get(), std::make_unique<FakeMidiDevices>(), std::move (oscClockMs))
    {
        translator.prepare (48000.0, blockSize);
        block();

        // The port was free a moment ago; another run may take it in between, so try again.
        for (int attempt = 0; attempt < 5 && ! opened; ++attempt)
        {
            receivePort = test::freeUdpPort();
            opened = connections.open ("", "", true, receivePort, "127.0.0.1", sink.port()).isEmpty();
        }
        sender.connect ("127.0.0.1", receivePort);
    }

    void block()
    {
        translator.applyNoteResetRequest();
        translator.process (blockSize);
        host.clear();
        translator.generateMidiOutput (host, blockSize);
    }

    int handled() const { return bus->oscInCount.load() + bus->oscRefusedCount.load(); }

    // Sends and waits until the receiver has taken or refused `count` more messages.
    template <typename Packet>
    bool send (const Packet& packet, int count = 1)
    {
        const auto target = handled() + count;
        return sender.send (packet) && waitUntil ([&] { return handled() >= target; });
    }

    const std::vector<float>& out (int channel) const
    {
        return translator.outputs[(size_t) (Translator::oscOut1 + channel - 1)].buffer;
    }

    void setIn (int channel, float volts)
    {
        auto& samples = translator.inputs[(size_t) (Translator::oscIn1 + channel - 1)].buffer;
        std::fill (samples.begin(), samples.end(), volts);
    }

    std::unique_ptr<IoBus> bus = std::make_unique<IoBus>();
    Translator translator { bus.get() };
    juce::MidiBuffer host;
    test::OscSink sink;
    Connections connections;
    juce::OSCSender sender;
    int receivePort = 0;
    bool opened = false;
};

juce::OSCMessage message (const char* address, std::variant<float, int> value)
{
    if (const auto* f = std::get_if<float> (&value))
        return juce::OSCMessage (juce::OSCAddressPattern (address), *f);
    return juce::OSCMessage (juce::OSCAddressPattern (address), (juce::int32) std::get<int> (value));
}

TEST (ConnectionsOsc, CvAndGateMessagesReachTheTranslatorOutputs)
{
    OscRig rig;
    ASSERT_TRUE (rig.opened);

    struct Case
    {
        const char* address;
        std::variant<float, int> value;
        int channel;
        float volts;
        bool gateOn; // a gate-on message shows as a 10 V pulse over the first half block
    };
    const Case cases[] = {
        { "/vnx/cv/3", 12.5f, 3, 10.0f, false },   { "/vnx/cv/1", -3.25f, 1, -3.25f, false },
        { "/vnx/cv/2", -20, 2, -10.0f, false },    { "/vnx/cv/4", 7, 4, 7.0f, false },
        { "/vnx/cv/3", -10.0f, 3, -10.0f, false }, { "/vnx/gate/2", 1, 2, 10.0f, true },
        { "/vnx/gate/2", 0, 2, 0.0f, false },      { "/vnx/gate/1", 0.25f, 1, 10.0f, true },
        { "/vnx/gate/1", -0.5f, 1, 0.0f, false },  { "/vnx/gate/4", 3, 4, 10.0f, true },
        { "/vnx/cv/4", 0.001f, 4, 0.001f, false },
    };

    std::array<int, 4> gateCounts {};
    int accepted = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.address) + " " + juce::String (c.volts));
        ASSERT_TRUE (rig.send (message (c.address, c.value)));
        EXPECT_EQ (rig.bus->oscInCount.load(), ++accepted);
        gateCounts[(size_t) (c.channel - 1)] += c.gateOn ? 1 : 0;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ (rig.bus->oscGateCounts[(size_t) n].load(), gateCounts[(size_t) n]);

        rig.block();
        const auto& out = rig.out (c.channel);
        EXPECT_FLOAT_EQ (out.front(), c.gateOn ? 10.0f : c.volts);
        EXPECT_FLOAT_EQ (out.back(), c.volts);
    }
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 0);

    // Closing clears what OSC set.
    rig.connections.close();
    rig.block();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (rig.out (n).back(), 0.0f);
}

TEST (ConnectionsOsc, BadMessagesAreCountedAndChangeNothing)
{
    OscRig rig;
    ASSERT_TRUE (rig.opened);
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE (rig.send (message (("/vnx/cv/" + juce::String (n)).toRawUTF8(), (float) n)));

    std::vector<juce::OSCMessage> bad {
        message ("/vnx/cv/1", nan),
        message ("/vnx/cv/2", inf),
        message ("/vnx/gate/3", -inf),
        message ("/vnx/gate/4", nan),
        juce::OSCMessage (juce::OSCAddressPattern ("/vnx/cv/1"), juce::String ("5")),
        juce::OSCMessage (juce::OSCAddressPattern ("/vnx/cv/1"), 1.0f, 2.0f),
        juce::OSCMessage (juce::OSCAddressPattern ("/vnx/gate/1")),
        juce::OSCMessage (juce::OSCAddressPattern ("/vnx/cv/2"), juce::MemoryBlock (4, true)),
        message ("/vnx/cv/5", 1.0f),
        message ("/vnx/cv/0", 1.0f),
        message ("/vnx/gate/5", 1),
        message ("/vnx/gate/12", 1),
        message ("/vnx/cv/1/x", 1.0f),
        message ("/vnx/cv", 1.0f),
        message ("/vnx/cv/*", 1.0f),
        message ("/other/cv/1", 1.0f),
    };

    for (const auto& m : bad)
    {
        SCOPED_TRACE (m.getAddressPattern().toString());
        const auto refused = rig.bus->oscRefusedCount.load();
        ASSERT_TRUE (rig.send (m));
        EXPECT_EQ (rig.bus->oscRefusedCount.load(), refused + 1);
    }

    // A datagram that is no OSC at all.
    juce::DatagramSocket raw;
    const char garbage[] = "not an osc packet";
    const auto refused = rig.bus->oscRefusedCount.load();
    ASSERT_GT (raw.write ("127.0.0.1", rig.receivePort, garbage, (int) sizeof (garbage)), 0);
    EXPECT_TRUE (waitUntil ([&] { return rig.bus->oscRefusedCount.load() == refused + 1; }));

    EXPECT_EQ (rig.bus->oscInCount.load(), 4);
    rig.block();
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_EQ (rig.bus->oscGateCounts[(size_t) (n - 1)].load(), 0);
        EXPECT_EQ (rig.out (n).back(), (float) n);
    }
}

TEST (ConnectionsOsc, DatagramsTooShortForOscAreCountedAsRefused)
{
    OscRig rig;
    ASSERT_TRUE (rig.opened);

    // Each short datagram is followed by a good message: the order on loopback is kept, so once
    // the message is counted the datagram before it has been seen.
    juce::DatagramSocket raw;
    const char bytes[] = "/vnx";
    for (int size = 0; size <= 3; ++size)
    {
        SCOPED_TRACE (size);
        const auto refused = rig.bus->oscRefusedCount.load();
        const auto taken = rig.bus->oscInCount.load();
        ASSERT_GE (raw.write ("127.0.0.1", rig.receivePort, bytes, size), 0);
        ASSERT_TRUE (rig.sender.send (message ("/vnx/cv/1", (float) size)));
        ASSERT_TRUE (waitUntil ([&] { return rig.bus->oscInCount.load() == taken + 1; }));
        EXPECT_TRUE (waitUntil ([&] { return rig.bus->oscRefusedCount.load() == refused + 1; }));
        EXPECT_EQ (rig.bus->oscValues[0].load(), (float) size);
    }
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 4);
}

TEST (ConnectionsOsc, AddressesOutsidePrintableAsciiAreRefusedWithoutHarm)
{
    OscRig rig;
    ASSERT_TRUE (rig.opened);

    // Messages for a CV address with a letter added or replaced: broken UTF-8 (JUCE's own receiver
    // corrupts its heap on the first), a well-formed non-ASCII letter, a control character.
    const auto padded = [] (std::string text) {
        text += '\0';
        while (text.size() % 4 != 0)
            text += '\0';
        return text;
    };
    juce::DatagramSocket raw;
    for (const auto* address :
         { "/\xafvnx/cv/1", "/vnx/c\xa8/1", "/vnx/cv/\xc3\xa9", "/vnx/c\x01/1", "/vnx/\xff\xfe/1" })
    {
        SCOPED_TRACE (juce::String::toHexString (address, (int) std::strlen (address)));
        const auto bytes = padded (address) + padded (",f") + std::string ("\x40\x40\0\0", 4);
        const auto refused = rig.bus->oscRefusedCount.load();
        ASSERT_GT (raw.write ("127.0.0.1", rig.receivePort, bytes.data(), (int) bytes.size()), 0);
        EXPECT_TRUE (waitUntil ([&] { return rig.bus->oscRefusedCount.load() == refused + 1; }));
    }

    // The receiver still takes good messages.
    ASSERT_TRUE (rig.send (message ("/vnx/cv/2", 3.0f)));
    EXPECT_EQ (rig.bus->oscInCount.load(), 1);
    EXPECT_EQ (rig.bus->oscValues[1].load(), 3.0f);
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 5);
}

// Bundles nested inside each other down to `levels` bundles below the top, each with one CV
// message for channel 1 whose value is its depth.
juce::OSCBundle nestedBundle (int depth, int levels)
{
    juce::OSCBundle bundle;
    bundle.addElement (message ("/vnx/cv/1", (float) depth));
    if (depth < levels)
        bundle.addElement (nestedBundle (depth + 1, levels));
    return bundle;
}

TEST (ConnectionsOsc, BundlesAreReadWithinTheirDepthAndElementLimits)
{
    OscRig rig;
    ASSERT_TRUE (rig.opened);

    // Top bundle and six nested: depths 0..4 are taken, the bundle at depth 5 is refused whole.
    ASSERT_TRUE (rig.send (nestedBundle (0, 6), 6));
    EXPECT_EQ (rig.bus->oscInCount.load(), 5);
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 1);
    EXPECT_EQ (rig.bus->oscValues[0].load(), 4.0f);

    // 300 messages: 256 are taken, then one refusal for the rest.
    juce::OSCBundle longBundle;
    for (int i = 0; i < 300; ++i)
        longBundle.addElement (message ("/vnx/cv/2", (float) i * 0.01f));
    ASSERT_TRUE (rig.send (longBundle, 257));
    EXPECT_EQ (rig.bus->oscInCount.load(), 5 + 256);
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 2);
    EXPECT_FLOAT_EQ (rig.bus->oscValues[1].load(), 2.55f);

    // The budget is shared with nested bundles: 200 messages, then a bundle (one element) whose
    // first 55 messages fit.
    juce::OSCBundle shared, inner;
    for (int i = 0; i < 200; ++i)
        shared.addElement (message ("/vnx/cv/3", -1.0f));
    for (int i = 0; i < 100; ++i)
        inner.addElement (message ("/vnx/cv/3", (float) i * 0.1f));
    shared.addElement (inner);
    ASSERT_TRUE (rig.send (shared, 256));
    EXPECT_EQ (rig.bus->oscInCount.load(), 5 + 256 + 255);
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 3);
    EXPECT_FLOAT_EQ (rig.bus->oscValues[2].load(), 5.4f);
}

TEST (ConnectionsOsc, AFloodIsCutAtTheRateLimit)
{
    // The window's clock stands still during the flood, however long the machine takes for it.
    std::atomic<uint32_t> nowMs { 5000 };
    OscRig rig ([&nowMs] { return nowMs.load(); });
    ASSERT_TRUE (rig.opened);

    // 5000 messages in 20 bundles, each sent once the previous one was read (no datagram is lost
    // to a full socket buffer), all within one window.
    for (int b = 0; b < 20; ++b)
    {
        juce::OSCBundle bundle;
        for (int i = 0; i < 250; ++i)
            bundle.addElement (message ("/vnx/cv/4", 1.0f));
        ASSERT_TRUE (rig.send (bundle, 250)) << b;
    }

    EXPECT_EQ (rig.bus->oscInCount.load(), 4096);
    EXPECT_EQ (rig.bus->oscRefusedCount.load(), 5000 - 4096);

    // A second later a new window takes messages again.
    nowMs = 6000;
    ASSERT_TRUE (rig.send (message ("/vnx/cv/4", 2.0f)));
    EXPECT_EQ (rig.bus->oscInCount.load(), 4097);
    EXPECT_EQ (rig.bus->oscValues[3].load(), 2.0f);
}

//==============================================================================================
TEST (ConnectionsOsc, PatchedCvAndGatesAreSentToTheDestination)
{
    const auto beforeOpenMs = juce::Time::getMillisecondCounterHiRes();
    OscRig rig;
    ASSERT_TRUE (rig.opened);

    rig.setIn (1, 3.5f); // gate high too (above 2.5 V)
    rig.setIn (2, 25.0f);
    rig.setIn (3, nan);
    rig.setIn (4, -4.0f);
    rig.block();

    ASSERT_TRUE (waitUntil ([&] { return rig.sink.messagesTo ("/vnx/cv/1").size() >= 30; }));
    rig.setIn (1, 0.0f);
    rig.block();
    ASSERT_TRUE (waitUntil ([&] { return rig.sink.messagesTo ("/vnx/gate/1").size() == 2; }));
    ASSERT_TRUE (waitUntil ([&] { return rig.sink.messagesTo ("/vnx/cv/1").back().argument.getFloat32() == 0.0f; }));

    // Gates: one int32 per change, in order.
    const auto gateValues = [&] (const char* address) {
        std::vector<int> values;
        for (const auto& m : rig.sink.messagesTo (address))
        {
            EXPECT_TRUE (m.numArguments == 1 && m.argument.isInt32());
            values.push_back (m.argument.isInt32() ? m.argument.getInt32() : -1);
        }
        return values;
    };
    EXPECT_EQ (gateValues ("/vnx/gate/1"), (std::vector<int> { 1, 0 }));
    EXPECT_EQ (gateValues ("/vnx/gate/2"), (std::vector<int> { 1 }));
    EXPECT_TRUE (gateValues ("/vnx/gate/3").empty());
    EXPECT_TRUE (gateValues ("/vnx/gate/4").empty());

    // CV: float32, clamped, non-finite sent as 0; before the block ran every value was 0.
    const float expected[] { 3.5f, 10.0f, 0.0f, -4.0f };
    for (int n = 1; n <= 4; ++n)
    {
        const auto cv = rig.sink.messagesTo ("/vnx/cv/" + juce::String (n));
        ASSERT_FALSE (cv.empty());
        for (const auto& m : cv)
        {
            ASSERT_TRUE (m.numArguments == 1 && m.argument.isFloat32());
            const auto v = m.argument.getFloat32();
            EXPECT_TRUE (v == 0.0f || v == expected[n - 1]) << n << ": " << v;
        }
        EXPECT_EQ (cv.back().argument.getFloat32(), n == 1 ? 0.0f : expected[n - 1]);
    }

    // Every fourth 5 ms cycle: sends at least 20 ms apart, all since the rig opened, so no more
    // values arrived than fit into that time (counted at a little under 20 ms each). A busy
    // machine only leaves fewer.
    const auto cv1 = rig.sink.messagesTo ("/vnx/cv/1");
    const auto sinceOpenMs = juce::Time::getMillisecondCounterHiRes() - beforeOpenMs;
    EXPECT_LE (18.0 * (double) (cv1.size() - 1), sinceOpenMs) << cv1.size() << " values in " << sinceOpenMs << " ms";

    // Everything the sender accepted arrived, and nothing is sent once closed.
    rig.connections.close();
    ASSERT_TRUE (waitUntil ([&] { return (int) rig.sink.messages().size() == rig.bus->oscOutCount.load(); }));
    const auto total = rig.sink.messages().size();
    juce::Thread::sleep (50);
    EXPECT_EQ (rig.sink.messages().size(), total);
}

} // namespace
} // namespace tulvex
