// Every module panel built from its table, for an instance other than the first: where each
// child sits, which parameter it really follows, which declared port each jack names, and that
// every parameter of the module has exactly one control.

#include "editor/GuiTestSupport.h"
#include "panels/PanelTableSupport.h"

#include <gtest/gtest.h>
#include <map>

using tulvex::PanelChild;
using tulvex::test::ChildFacts;
using tulvex::test::PanelRig;

namespace
{
// One expected child: a control names its parameter by the suffix after the instance key, a
// jack its port by the module's declared name.
struct Expected
{
    // Compared through its integer value in describe.
    PanelChild kind;
    // For a control, the parameter ID with the instance key removed (e.g. ".coarse"); for a jack,
    // the port name the module declares; empty for lamps and buttons.
    juce::String what;
    // Panel coordinates, compared exactly: a shift of one pixel fails the test.
    juce::Rectangle<int> bounds;
};

// clang-format off
Expected k (const char* suffix, int x, int y, int w, int h) { return { PanelChild::knob, suffix, { x, y, w, h } }; }
// Each helper fixes the child kind, so each case table reads as one entry per child.
Expected box (const char* suffix, int x, int y, int w, int h) { return { PanelChild::modeBox, suffix, { x, y, w, h } }; }
Expected step (const char* suffix, int x, int y, int w, int h) { return { PanelChild::stepper, suffix, { x, y, w, h } }; }
Expected sw (const char* suffix, int x, int y, int w, int h) { return { PanelChild::toggle, suffix, { x, y, w, h } }; }
// With no name, a lamp matches on kind and bounds alone.
Expected lamp (int x, int y, int w, int h) { return { PanelChild::led, {}, { x, y, w, h } }; }
Expected mini (const juce::String& suffix, int x, int y, int w, int h) { return { PanelChild::miniKnob, suffix, { x, y, w, h } }; }
Expected fad (const juce::String& suffix, int x, int y, int w, int h) { return { PanelChild::fader, suffix, { x, y, w, h } }; }
Expected btn (int x, int y, int w, int h) { return { PanelChild::button, {}, { x, y, w, h } }; }
// Jacks by top-left corner: 34 x 40 unless a size is given (square).
Expected in (const char* port, int x, int y, int size = 0) { return { PanelChild::jackIn, port, { x, y, size > 0 ? size : 34, size > 0 ? size : 40 } }; }
// Same sizing as inputs: a given size makes a square jack, so 36 gives 36 × 36, and no size gives
// 34 × 40.
Expected out (const char* port, int x, int y, int size = 0) { return { PanelChild::jackOut, port, { x, y, size > 0 ? size : 34, size > 0 ? size : 40 } }; }
// clang-format on

struct PanelCase
{
    // Module type key handed to PanelRig.
    const char* type;
    // With a nonzero instance, a child bound to another instance's parameter keeps its whole ID in
    // factName and so fails to match its suffix.
    int instance;
    // Compared with the panel's showMakerName.
    bool makerLine; // the faceplate shows the maker's name
    std::vector<Expected> children;
    // False only where the instance has no parameters; the test asserts instanceParameterIds is
    // empty exactly then.
    bool hasParameters = true;
};

// Prism strip c: row origin 56 + 124 c.
std::vector<Expected> prismStrip (int c)
{
    // Strip 2 sits at 56 + 248 = 304; its frequency knob starts 4 px above the row.
    const auto y = 56 + 124 * c;
    // Names count strips from 1, so c = 0 gives "1.freq" and "in1".
    const auto n = std::to_string (c + 1);
    // Each name is built as a std::string and passed as const char*, which Expected turns into a
    // juce::String.
    return { k ((n + ".freq").c_str(), 12, y - 4, 62, 84),
             k ((n + ".q").c_str(), 78, y, 52, 76),
             k ((n + ".lev").c_str(), 134, y, 52, 76),
             k ((n + ".morph").c_str(), 190, y, 52, 76),
             lamp (226, y + 80, 22, 22),
             in (("in" + n).c_str(), 252, y - 8),
             in (("cv" + n).c_str(), 252, y + 32),
             out (("out" + n).c_str(), 252, y + 72) };
}

// IrisGate channel c: row origin 82 + 96 c.
std::vector<Expected> gateStrip (int c)
{
    // Channel 4 (c = 3) sits at 82 + 288 = 370.
    const auto y = 82 + 96 * c;
    const auto n = std::to_string (c + 1);
    // Jacks sit on the row, the level knob 30 px above it, and the lamp 31 px above.
    return { in (("in" + n).c_str(), 14, y),
             in (("cv" + n).c_str(), 52, y),
             k ((n + ".level").c_str(), 96, y - 30, 64, 84),
             box ((n + ".mode").c_str(), 166, y + 4, 76, 20),
             lamp (261, y - 31, 24, 24),
             out (("out" + n).c_str(), 248, y) };
}

// Cascade filter n (0 A, 1 B): y0 = 48 + 189 n.
std::vector<Expected> cascadeBlock (int n)
{
    // Filter B (n = 1) starts at 48 + 189 = 237, with its jack row at 237 + 145 = 382.
    const auto y = 48 + 189 * n;
    const auto p = std::to_string (n + 1);
    // Parameters number the filters 1 and 2 while ports letter them A and B, so both forms are
    // built.
    const std::string ab = n == 0 ? "A" : "B";
    return { k ((p + ".cutoff").c_str(), 16, y + 14, 86, 75),   k ((p + ".resonance").c_str(), 106, y + 14, 78, 75),
             k ((p + ".drive").c_str(), 196, y + 14, 78, 75),   box ((p + ".mode").c_str(), 18, y + 111, 100, 22),
             k ((p + ".cv").c_str(), 127, y + 91, 64, 54),      k ((p + ".level").c_str(), 208, y + 91, 64, 54),
             in (("in" + ab).c_str(), 16, y + 145, 36),         in (("cutoff" + ab).c_str(), 70, y + 145, 36),
             in (("resonance" + ab).c_str(), 124, y + 145, 36), in (("drive" + ab).c_str(), 178, y + 145, 36),
             out (("out" + ab).c_str(), 244, y + 145, 36) };
}

// Bridge input c: row origin 70 + 72 c.
std::vector<Expected> bridgeRow (int c)
{
    // Row 4 (c = 3) sits at 70 + 216 = 286.
    const auto y = 70 + 72 * c;
    const auto n = std::to_string (c + 1);
    // Here the number follows the suffix (".lev1", ".pan1"), unlike the other strips.
    return { in (("in" + n).c_str(), 14, y), k ((".lev" + n).c_str(), 56, y - 10, 60, 68),
             k ((".pan" + n).c_str(), 122, y - 6, 54, 62), in (("level" + n).c_str(), 190, y),
             in (("pan" + n).c_str(), 244, y) };
}

// Appends the parts in order; the main test compares multisets, so order does not matter there.
std::vector<Expected> joined (std::initializer_list<std::vector<Expected>> parts)
{
    std::vector<Expected> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// clang-format off
std::vector<PanelCase> panelCases()
{
    // Each entry gives the type, instance, maker line and every child.
    return {
        { "atl", 2, false, {
            box (".model", 18, 70, 264, 22), k (".coarse", 18, 105, 100, 98), k (".fine", 124, 116, 64, 78),
            k (".level", 214, 116, 64, 78), step (".transpose", 100, 204, 100, 22), k (".timbre", 18, 235, 84, 90),
            k (".colour", 198, 235, 84, 90), k (".timbreCv", 115, 232, 68, 67), k (".colourCv", 115, 304, 68, 67),
            k (".fm", 15, 329, 64, 54),
            in ("pitch", 18, 387, 36), in ("timbre", 60, 387, 36), in ("colour", 102, 387, 36), in ("fm", 144, 387, 36),
            in ("model", 186, 387, 36), in ("trigger", 230, 340, 36), out ("out", 230, 387, 36) } },
        { "pdx", 3, false, {
            k (".coarse", 16, 60, 108, 108), k (".fine", 135, 76, 64, 78), k (".level", 218, 76, 64, 78),
            step (".transpose", 92, 171, 110, 22), box (".tableA", 18, 212, 124, 22), box (".tableB", 155, 212, 124, 22),
            k (".warp", 18, 247, 88, 92), k (".morph", 107, 247, 88, 92), k (".fm", 213, 257, 70, 80),
            k (".modfreq", 314, 59, 112, 110), k (".index", 434, 67, 82, 94), k (".modfm", 517, 76, 66, 84),
            box (".range", 316, 190, 76, 22), box (".modwave", 400, 190, 86, 22), box (".track", 496, 190, 86, 22),
            box (".sync", 316, 240, 132, 22), box (".pitchMod", 316, 307, 80, 22), box (".warpMod", 409, 307, 80, 22),
            box (".morphMod", 502, 307, 80, 22),
            in ("pitch", 16, 387, 36), in ("warp", 63, 387, 36), in ("morph", 110, 387, 36), in ("mod pitch", 157, 387, 36),
            in ("index", 204, 387, 36), in ("FM / scan A", 251, 387, 36), in ("mod FM / scan B", 298, 387, 36),
            in ("sync", 345, 387, 36),
            out ("modulator", 438, 387, 36), out ("sine", 487, 387, 36), out ("final", 545, 387, 36) } },
        { "cas", 23, false, joined ({ cascadeBlock (0), cascadeBlock (1) }) },
        { "osc", 6, false, {
            k (".coarse", 14, 58, 92, 102), k (".fine", 112, 66, 60, 86), box (".order", 188, 86, 96, 20),
            step (".transpose", 188, 118, 96, 20), k (".timbre", 14, 168, 76, 94), k (".sym", 96, 172, 64, 88),
            k (".modfreq", 14, 294, 66, 80), k (".modindex", 84, 296, 60, 78), box (".modwave", 152, 296, 130, 20),
            box (".moddest", 152, 320, 130, 20), lamp (261, 341, 24, 24),
            in ("pitch", 186, 168), in ("timbre", 226, 168), out ("modosc", 142, 390), out ("sine", 188, 390),
            out ("final", 234, 390), in ("symmetry", 206, 216), in ("modfreq", 24, 390), in ("modindex", 78, 390) } },
        { "tws", 4, false, {
            k (".coarse", 14, 58, 92, 102), k (".fine", 112, 66, 60, 86), step (".transpose", 188, 78, 96, 20),
            k (".twist", 14, 172, 78, 94), k (".crush", 100, 176, 66, 88), k (".modfreq", 14, 294, 66, 80),
            k (".modindex", 84, 296, 60, 78), box (".moddest", 152, 300, 130, 22), lamp (258, 336, 24, 24),
            in ("pitch", 190, 176), in ("twist", 230, 176), out ("final", 238, 386), out ("modosc", 190, 386) } },
        { "flt", 2, false, joined ({ prismStrip (0), prismStrip (1), prismStrip (2) }) },
        { "lpg", 5, true, joined ({ gateStrip (0), gateStrip (1), gateStrip (2), gateStrip (3) }) },
        { "shf", 6, false, {
            k (".shift", 50, 70, 200, 190), k (".mix", 24, 292, 70, 90), in ("in", 120, 300), in ("cv", 160, 300),
            out ("up", 120, 372), out ("down", 164, 372), out ("ring", 208, 372), lamp (250, 306, 24, 24) } },
        { "dly", 3, true, {
            k (".timeA", 14, 58, 86, 96), k (".timeB", 104, 58, 86, 96), k (".divA", 14, 58, 86, 96),
            k (".divB", 104, 58, 86, 96), k (".fb", 196, 52, 86, 90), sw (".sync", 14, 160, 54, 20),
            sw (".pingpong", 72, 160, 78, 20), k (".tempo", 200, 146, 78, 54), k (".xfeed", 14, 214, 64, 84),
            k (".damp", 82, 214, 64, 84), k (".modrate", 150, 214, 64, 84), k (".moddepth", 218, 214, 64, 84),
            k (".mix", 14, 332, 56, 78),
            in ("inA", 84, 332), in ("inB", 122, 332), in ("tcvA", 84, 378), in ("tcvB", 122, 378),
            out ("outA", 206, 332), out ("outB", 244, 332), lamp (167, 331, 22, 22), lamp (167, 377, 22, 22) } },
        { "rev", 2, true, {
            k (".decay", 14, 58, 96, 104), k (".size", 118, 62, 76, 96), k (".pre", 200, 62, 76, 96),
            k (".damp", 14, 224, 70, 82), k (".diff", 88, 224, 70, 82), k (".mod", 162, 224, 64, 82),
            lamp (263, 217, 24, 24), k (".mix", 14, 336, 56, 78),
            in ("inL", 96, 344), in ("inR", 134, 344), out ("outL", 206, 344), out ("outR", 244, 344) } },
        { "out", 0, false, joined ({ bridgeRow (0), bridgeRow (1), bridgeRow (2), bridgeRow (3),
            { lamp (17, 369, 24, 24), lamp (41, 369, 24, 24), k (".master", 106, 364, 68, 62) } }) },
    };
}
// clang-format on

// The sequencers, clock, envelopes, utilities, touch plate, loop recorder, filter bank, router,
// mixer, interface and random panels.
juce::String num (int n)
{
    // Used in place of std::to_string where a juce::String name is wanted.
    return juce::String (n);
}

std::vector<Expected> envelopeStrip (int n) // n from 1
{
    // n counts from 1: strip 1 sits at y 54 and strip 4 at 54 + 288 = 342.
    const auto y = 54 + 96 * (n - 1);
    return { btn (16, y + 2, 46, 20),
             in (("trig" + std::to_string (n)).c_str(), 14, y + 30),
             lamp (49, y + 42, 12, 12),
             k ((num (n) + ".attack").toRawUTF8(), 64, y, 56, 80),
             k ((num (n) + ".decay").toRawUTF8(), 122, y, 56, 80),
             box ((num (n) + ".mode").toRawUTF8(), 182, y + 4, 102, 20),
             in (("attack" + std::to_string (n)).c_str(), 180, y + 37),
             in (("decay" + std::to_string (n)).c_str(), 218, y + 37),
             out (("env" + std::to_string (n)).c_str(), 256, y + 37) };
}

std::vector<Expected> bayStrip (int n)
{
    // Bay 1 sits at y 50 and bay 4 at 50 + 288 = 338.
    const auto y = 50 + 96 * (n - 1);
    const auto s = std::to_string (n);
    return { box ((num (n) + ".type").toRawUTF8(), 14, y + 6, 76, 20),
             k ((num (n) + ".k1").toRawUTF8(), 96, y, 52, 76),
             k ((num (n) + ".k2").toRawUTF8(), 152, y, 52, 76),
             in (("in" + s).c_str(), 210, y),
             in (("mod" + s).c_str(), 210, y + 42),
             out (("out" + s).c_str(), 248, y),
             lamp (252, y + 48, 22, 22) };
}

std::vector<Expected> mixerInput (int n)
{
    // Input 6 sits at 46 + 260 = 306, and its level knob at 306 + 5 = 311.
    const auto y = 46 + 52 * (n - 1);
    // Each level knob sits n - 1 px below its row (4 px taller than the row pitch).
    return { in (("in" + std::to_string (n)).c_str(), 12, y + 8),
             k ((num (n) + ".level").toRawUTF8(), 52, y + n - 1, 52, 56),
             k ((num (n) + ".pan").toRawUTF8(), 108, y + 2, 48, 52), lamp (162, y + 10, 20, 20) };
}

std::vector<Expected> routerChannel (int n)
{
    // Channel 4 sits at 52 + 252 = 304.
    const auto y = 52 + 84 * (n - 1);
    const auto s = std::to_string (n);
    return { k ((num (n) + ".level").toRawUTF8(), 12, y - 2, 50, 56),
             k ((num (n) + ".angle").toRawUTF8(), 64, y, 46, 52),
             k ((num (n) + ".radius").toRawUTF8(), 112, y, 46, 52),
             k ((num (n) + ".rate").toRawUTF8(), 160, y, 46, 52),
             sw ((num (n) + ".dir").toRawUTF8(), 210, y + 12, 38, 20),
             in (("in" + s).c_str(), 254, y - 4),
             in (("xcv" + s).c_str(), 254, y + 36),
             in (("ycv" + s).c_str(), 292, y + 36) };
}

std::vector<Expected> sequencerRow (int r) // 0 A, 1 B
{
    // Row B sits at 78 + 192 = 270, and its gate fader at 270 + 126 = 396.
    const auto y = 78 + 192 * r;
    const juce::String p = r == 0 ? "A" : "B";
    // Adds the row letter, so ".rate" becomes "A.rate", and returns a std::string that c_str can
    // be taken from.
    const auto c = [&p] (const char* suffix) { return (p + suffix).toStdString(); };
    std::vector<Expected> row {
        k (c (".rate").c_str(), 14, y - 20, 58, 64),
        k (c (".glide").c_str(), 76, y - 20, 58, 64),
        k (c (".steps").c_str(), 138, y - 20, 58, 64),
        sw (c (".run").c_str(), 206, y, 46, 22),
        in (("clk" + p).toRawUTF8(), 266, y - 10),
        out (("cv" + p).toRawUTF8(), 306, y - 10),
        // Root, scale and quant 12, 8 and 4 px right, clear of the PULSE jack.
        out (("pulse" + p).toRawUTF8(), 346, y - 10),
        box (c (".root").c_str(), 380, y, 52, 22),
        box (c (".scale").c_str(), 432, y, 108, 22),
        sw (c (".quant").c_str(), 540, y, 48, 22),
        fad (p + ".gate", 300, y + 126, 280, 20),
    };
    // Sixteen steps at a 36 px pitch: step 16 starts at x = 14 + 540 = 554. Each step stacks a
    // lamp, a mini knob and a play toggle.
    for (int i = 1; i <= 16; ++i)
    {
        const auto x = 14 + 36 * (i - 1);
        row.push_back (lamp (x + 7, y + 52, 20, 20));
        row.push_back (mini (p + ".s" + num (i), x, y + 74, 34, 34));
        // Built directly because sw takes a const char* and this name is a juce::String.
        row.push_back ({ PanelChild::toggle, p + ".play" + num (i), { x + 3, y + 110, 28, 16 } });
    }
    return row;
}

// Orbit's rings, worked out from the circle: stage k at angle k * 30 degrees clockwise from the
// top around (370, 226).
std::vector<Expected> orbitRing()
{
    std::vector<Expected> ring;
    for (int k = 0; k < 12; ++k)
    {
        // Subtracting π/2 starts stage 0 at the top, because screen y grows downward. A growing
        // angle then moves clockwise on screen.
        const auto a =
            (float) k * 2.0f * juce::MathConstants<float>::pi / 12.0f - juce::MathConstants<float>::pi / 2.0f;
        const auto at = [a] (float radius, bool y) {
            // The int cast truncates toward zero, so the expected places depend on this exact
            // rounding of the circle.
            return (int) (radius * (y ? std::sin (a) : std::cos (a)) + (y ? 226.0f : 370.0f));
        };
        // Knobs lie on radius 138, lamps on 170 and play toggles on 96. Each box is centred on its
        // point by subtracting half its size: 17 for the 34 px knob, and 13 and 8 for the 26 × 16
        // toggle.
        ring.push_back (mini (".s" + num (k + 1), at (138, false) - 17, at (138, true) - 17, 34, 34));
        ring.push_back (lamp (at (170, false) - 10, at (170, true) - 10, 20, 20));
        ring.push_back (
            { PanelChild::toggle, ".play" + num (k + 1), { at (96, false) - 13, at (96, true) - 8, 26, 16 } });
    }
    return ring;
}

std::vector<Expected> bandStrip()
{
    std::vector<Expected> bands;
    for (int n = 1; n <= 16; ++n)
    {
        // 35 px pitch: band 16's fader starts at x = 18 + 525 = 543, and its lamp 3 px right of it
        // at 546.
        bands.push_back (fad (".b" + num (n), 18 + 35 * (n - 1), 84, 28, 150));
        bands.push_back (lamp (21 + 35 * (n - 1), 58, 22, 22));
    }
    return bands;
}

// clang-format off
std::vector<PanelCase> secondPartCases()
{
    // Same format as panelCases; only "midi" sets hasParameters to false.
    return {
        { "pen", 2, false, {
            k (".rate", 14, 58, 62, 86), k (".swing", 80, 60, 56, 82), k (".density", 140, 60, 56, 82),
            sw (".run", 202, 64, 44, 22), in ("clkIn", 202, 94), out ("tick", 240, 94), out ("tock", 240, 140),
            lamp (206, 146, 22, 22), k (".divA", 14, 210, 56, 80), k (".divB", 74, 210, 56, 80),
            box (".set", 134, 226, 62, 20), out ("divA", 202, 210), out ("divB", 242, 210), lamp (206, 254, 22, 22),
            lamp (246, 254, 22, 22), k (".limit", 116, 314, 58, 78), box (".rule", 14, 326, 94, 22),
            in ("ratIn", 182, 320), out ("ratchet", 222, 320), lamp (258, 326, 22, 22) } },
        { "env", 1, false, joined ({ envelopeStrip (1), envelopeStrip (2), envelopeStrip (3), envelopeStrip (4) }) },
        { "mm", 2, false, joined ({ bayStrip (1), bayStrip (2), bayStrip (3), bayStrip (4) }) },
        { "sou", 1, false, {
            out ("white", 24, 58), out ("pink", 72, 58), out ("red", 120, 58), k (".rate1", 12, 124, 56, 62),
            in ("rateCv1", 76, 132), out ("fluct1", 114, 132), lamp (156, 128, 24, 24), k (".rate2", 12, 188, 56, 62),
            in ("rateCv2", 76, 196), out ("fluct2", 114, 196), lamp (156, 192, 24, 24), k (".n", 12, 270, 56, 64),
            in ("qrvPulse", 80, 276), out ("qrv", 124, 276), k (".skew", 12, 356, 56, 64), in ("srvPulse1", 76, 354),
            out ("srv1", 112, 354), in ("srvPulse2", 150, 354), out ("srv2", 186, 354) } },
        { "midi", 0, true, {
            out ("pitch", 20, 75), out ("pulse", 84, 75), out ("vel", 20, 135), out ("cc", 84, 135),
            out ("clock", 20, 195), out ("run", 84, 195), out ("osc 1", 20, 255), out ("osc 2", 84, 255),
            out ("osc 3", 20, 315), out ("osc 4", 84, 315),
            in ("pitch", 160, 75), in ("gate", 224, 75), in ("velocity", 160, 135), in ("cc", 224, 135),
            in ("osc 1", 160, 195), in ("osc 2", 224, 195), in ("osc 3", 160, 255), in ("osc 4", 224, 255),
            in ("clock", 160, 315), in ("run", 224, 315), lamp (252, 20, 16, 16) }, false },
        { "mix", 1, false, joined ({ mixerInput (1), mixerInput (2), mixerInput (3), mixerInput (4), mixerInput (5), mixerInput (6), {
            in ("panCv1", 190, 54), in ("panCv2", 190, 100), k (".gain", 232, 48, 52, 60), out ("env", 238, 118),
            k (".master", 190, 367, 56, 60) /* 3 px up */, out ("outL", 20, 384), out ("outR", 60, 384), lamp (104, 388, 20, 20),
            lamp (128, 388, 20, 20) } }) },
        { "spc", 1, false, joined ({ bandStrip(), {
            k (".q", 18, 268, 58, 76), k (".response", 84, 268, 66, 76), k (".tilt", 158, 268, 58, 76),
            k (".level", 224, 268, 58, 76), in ("in", 310, 268), in ("mod", 350, 268), in ("tiltCv", 390, 268),
            out ("odd", 310, 318), out ("even", 350, 318), out ("all", 390, 318) } }) },
        { "rtr", 1, false, joined ({ routerChannel (1), routerChannel (2), routerChannel (3), routerChannel (4), {
            out ("frontL", 340, 300), out ("frontR", 386, 300), out ("rearL", 340, 360), out ("rearR", 386, 360) } }) },
        { "seq", 1, false, joined ({ sequencerRow (0), sequencerRow (1) }) },
        { "rot", 1, false, joined ({ orbitRing(), {
            k (".rate", 14, 54, 58, 66), k (".glide", 14, 124, 58, 66), k (".steps", 14, 194, 58, 66),
            k (".gate", 341, 194, 58, 66), sw (".run", 14, 266, 58, 22), sw (".quant", 14, 292, 58, 22),
            box (".root", 14, 320, 58, 20), box (".scale", 14, 344, 108, 20), in ("clk", 14, 372), out ("cv", 52, 372),
            out ("pulse", 90, 372), in ("rate", 86, 66), in ("glide", 86, 136), in ("stages", 86, 206) } }) },
        { "prg", 1, false, {
            k (".rate", 20, 56, 74, 84), k (".slots", 104, 56, 74, 84), k (".morph", 188, 56, 74, 84),
            box (".order", 20, 158, 152, 22), sw (".run", 188, 158, 74, 22),
            { PanelChild::jackIn, "advIn", { 24, 372, 34, 46 } }, { PanelChild::jackOut, "chg", { 232, 372, 34, 46 } } } },
        { "kbd", 1, false, {
            step (".transpose", 24, 66, 96, 20), k (".glide", 140, 48, 64, 88), out ("pitch", 440, 58),
            out ("pulse", 480, 58), out ("press", 520, 58), lamp (404, 56, 24, 24) } },
        { "loop", 1, false, {
            k (".tempo", 244, 47, 62, 66) /* 1 px down */, box (".bars", 14, 58, 120, 22), box (".quant", 142, 58, 96, 22),
            sw (".rec", 14, 214, 68, 26), sw (".play", 88, 214, 68, 26), sw (".overdub", 162, 214, 84, 26),
            btn (252, 214, 54, 26), in ("pitchIn", 20, 290), in ("gateIn", 64, 290), in ("clkIn", 108, 290),
            out ("pitch", 180, 290), out ("gate", 224, 290), out ("bar", 268, 290) } },
    };
}
// clang-format on

juce::String describe (PanelChild kind, const juce::String& what, juce::Rectangle<int> bounds)
{
    // Kind number, name and bounds in one string, so a built child matches an expected one only
    // when all three agree.
    return juce::String ((int) kind) + " " + what + " " + bounds.toString();
}

juce::String factName (const ChildFacts& f, const juce::String& key)
{
    // A jack is named by its port, whatever parameter fields it holds.
    if (f.kind == PanelChild::jackIn || f.kind == PanelChild::jackOut)
        return f.portName;
    // The key is stripped only as a prefix; an ID from another instance stays whole and matches no
    // expected suffix.
    return f.parameterId.startsWith (key) ? f.parameterId.substring (key.length()) : f.parameterId;
}
} // namespace

TEST (ModulePanels, EveryChildSitsAtItsPlaceBoundToItsOwnParameterOrPort)
{
    auto cases = panelCases();
    // Both tables run through the same checks as one list.
    for (auto& c : secondPartCases())
        cases.push_back (c);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        PanelRig rig (c.type, c.instance);
        auto* panel = rig.table();
        ASSERT_NE (panel, nullptr);
        auto* module = rig.module();
        ASSERT_NE (module, nullptr);
        // Gathered once, before the resize below, so the bounds in facts are the ones at built
        // size.
        const auto facts = tulvex::test::describeChildren (*panel, rig.processor.parameters, module);

        // The built children and the expected ones are the same multiset.
        std::multiset<juce::String> built, wanted;
        for (const auto& f : facts)
            built.insert (describe (f.kind, factName (f, rig.key), f.bounds));
        for (const auto& e : c.children)
            wanted.insert (describe (e.kind, e.what, e.bounds));
        // Comparing counts both ways reports missing and unexpected children apart. It also
        // catches duplicates: a child expected once but built twice fails here.
        for (const auto& w : wanted)
            EXPECT_EQ (built.count (w), wanted.count (w)) << "expected child " << w;
        for (const auto& b : built)
            EXPECT_EQ (wanted.count (b), built.count (b)) << "unexpected child " << b;

        // Checked for each type, since only some faceplates show the maker's name.
        EXPECT_EQ (panel->showMakerName, c.makerLine);

        // Children keep their places when the panel is resized.
        panel->setSize (panel->getWidth() + 60, panel->getHeight() + 20);
        // The live bounds after the resize are compared with those recorded at built size.
        for (const auto& f : facts)
            EXPECT_EQ (f.component->getBounds(), f.bounds);

        // Jacks carry the kind their module declares for the port.
        for (const auto& f : facts)
            if (f.kind == PanelChild::jackIn || f.kind == PanelChild::jackOut)
            {
                const auto* jack = dynamic_cast<tulvex::Jack*> (f.component);
                // f.output picks the declared list that the jack's index refers to.
                const auto& ports = f.output ? module->outputs : module->inputs;
                // The index is checked against the list's size before it is used to index it.
                ASSERT_TRUE (juce::isPositiveAndBelow (jack->jackIndex, (int) ports.size()));
                EXPECT_EQ (f.portKind, (int) ports[(size_t) jack->jackIndex].kind) << f.portName;
                // Every jack must belong to the rig's own module, not another instance.
                EXPECT_EQ (jack->moduleIndex, rig.moduleIndex);
            }

        // A mode box offers every choice of its parameter.
        for (const auto& f : facts)
            if (f.kind == PanelChild::modeBox && f.parameterId.isNotEmpty())
            {
                // Only boxes bound to a parameter are checked; the item count must equal the
                // choice parameter's number of choices.
                const auto* choice =
                    dynamic_cast<juce::AudioParameterChoice*> (rig.processor.parameters.getParameter (f.parameterId));
                ASSERT_NE (choice, nullptr) << f.parameterId;
                EXPECT_EQ (dynamic_cast<tulvex::ModeBox*> (f.component)->box.getNumItems(), choice->choices.size())
                    << f.parameterId;
            }

        // Every parameter of the instance has exactly one control, and every port one jack.
        std::map<juce::String, int> controls;
        // Keyed by (is output, index), so input 0 and output 0 are counted apart.
        std::map<std::pair<bool, int>, int> jacks;
        for (const auto& f : facts)
        {
            if (f.parameterId.isNotEmpty())
                ++controls[f.parameterId];
            // Counted through a cast to Jack rather than by fact kind.
            if (const auto* jack = dynamic_cast<tulvex::Jack*> (f.component))
                ++jacks[{ jack->isOutput != 0, jack->jackIndex }];
        }
        const auto ids = rig.instanceParameterIds();
        // The case's hasParameters must agree with whether the instance has any parameter IDs.
        ASSERT_EQ (ids.empty(), ! c.hasParameters);
        for (const auto& id : ids)
            EXPECT_EQ (controls[id], 1) << id;
        // Every instance ID is now a key, so a larger map means some control follows an ID outside
        // this instance.
        EXPECT_EQ (controls.size(), ids.size());
        for (int port = 0; port < (int) module->inputs.size(); ++port)
            EXPECT_EQ ((jacks[{ false, port }]), 1) << "input " << module->inputs[(size_t) port].name;
        for (int port = 0; port < (int) module->outputs.size(); ++port)
            EXPECT_EQ ((jacks[{ true, port }]), 1) << "output " << module->outputs[(size_t) port].name;
    }
}

TEST (ModulePanels, AtlasOffersItsFortySevenModelsByName)
{
    PanelRig rig ("atl", 1);
    // childFor looks the box up by the parameter suffix.
    auto* box = dynamic_cast<tulvex::ModeBox*> (rig.table()->childFor (".model"));
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->box.getNumItems(), 47);
    // Spot checks of index and name across the 47 models, first and last included.
    const std::pair<int, const char*> named[] = { { 0, "CS Saw" },      { 13, "Ring" },      { 25, "FM" },
                                                  { 28, "Plucked" },    { 37, "Wavetable" }, { 41, "Filtered Noise" },
                                                  { 46, "Digital Mod" } };
    for (const auto& [index, name] : named)
        EXPECT_EQ (box->box.getItemText (index), juce::String (name));
    EXPECT_EQ (box->box.getName(), "MODEL");
}

TEST (ModulePanels, EditorBuildsEachTypesOwnPanelForItsRecord)
{
    tulvex::test::EditorRig rig;
    auto& editor = *rig.editor;
    // Record keys as the editor names them; "out" and "midi" carry no instance suffix.
    for (const auto* key :
         { "osc2", "twsB", "fltB", "lpgB", "shfB", "dlyB", "revB", "atlB", "pdxB", "casB", "out",  "penB",
           "envB", "mmB",  "souB", "midi", "mixB", "spcB", "rtrB", "seq2", "rotB", "kbd2", "loopB" })
    {
        SCOPED_TRACE (key);
        auto* record = editor.findRecord (key);
        ASSERT_NE (record, nullptr);
        // Every record here must produce a TablePanel.
        auto* panel = dynamic_cast<tulvex::TablePanel*> (editor.createPanel (*record));
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->title, record->title);
        EXPECT_EQ (panel->subtitle, record->subtitle);
        // Expected empty only for "out" and "midi", and "B" for every other key, including those
        // ending in 2.
        EXPECT_EQ (panel->instanceLetter,
                   (juce::String (key) == "out" || juce::String (key) == "midi") ? juce::String() : juce::String ("B"));
        int jacks = 0;
        for (const auto& placed : panel->placedChildren())
        {
            if (placed.parameterId.isNotEmpty())
            {
                // Each bound parameter must belong to this record's instance, by prefix.
                EXPECT_TRUE (placed.parameterId.startsWith (key)) << placed.parameterId;
            }
            if (auto* jack = dynamic_cast<tulvex::Jack*> (placed.component.get()))
            {
                EXPECT_EQ (jack->moduleIndex, record->moduleIndex);
                // Each jack reports to the editor that built it.
                EXPECT_EQ (jack->host, &editor);
                ++jacks;
            }
        }
        // Every panel listed has at least one jack.
        EXPECT_GT (jacks, 0);
    }
}
