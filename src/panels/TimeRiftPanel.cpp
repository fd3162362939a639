/*
 * Lays out the stereo delay panel and keeps its knobs in step with two switches. The TIME and DIV
 * knobs share the same bounds, so the constructor follows .sync and .pingpong and calls
 * updateSyncVisibility to show one of each pair. X-FEED is hidden while ping-pong is on. The two
 * lights read the module's per-side light values.
 */
#include "panels/TimeRiftPanel.h"

#include "modules/TimeRift.h"

namespace tulvex
{

// TIME A and DIV A sit at the same bounds, as do TIME B and DIV B, so only one of each pair may be
// visible at a time. The true flag turns on the maker name for this panel.
const PanelTable& TimeRiftPanel::layout()
{
    using M = TimeRift;
    // clang-format off
    static const PanelTable table { "TIME RIFT", "DELAY", true, portsOf<M>(), {
        section ("DELAY",                            { 8, 46, 284, 158 }),
        section ("CHARACTER",                        { 8, 204, 284, 110 }),
        section ("SIGNAL",                           { 8, 322, 284, 104 }),
        caption ("TIME CV",                          { 84, 371, 72, 9 }), // 3 px down, clear of IN A
        knob (".timeA", "TIME A",                    { 14, 58, 86, 96 }),
        knob (".timeB", "TIME B",                    { 104, 58, 86, 96 }),
        knob (".divA", "DIV A",                      { 14, 58, 86, 96 }),
        knob (".divB", "DIV B",                      { 104, 58, 86, 96 }),
        knob (".fb", "FEEDBACK",                     { 196, 52, 86, 90 }),
        toggle (".sync", "SYNC",                     { 14, 160, 54, 20 }),
        toggle (".pingpong", "PING-PONG",            { 72, 160, 78, 20 }),
        knob (".tempo", "TEMPO",                     { 200, 146, 78, 54 }),
        knob (".xfeed", "X-FEED",                    { 14, 214, 64, 84 }),
        knob (".damp", "DAMP",                       { 82, 214, 64, 84 }),
        knob (".modrate", "RATE",                    { 150, 214, 64, 84 }),
        knob (".moddepth", "DEPTH",                  { 218, 214, 64, 84 }),
        knob (".mix", "MIX",                         { 14, 332, 56, 78 }),
        jackIn (M::inA, "IN A",                      84, 332),
        jackIn (M::inB, "IN B",                      122, 332),
        jackIn (M::tcvA, "CV A",                     84, 378),
        jackIn (M::tcvB, "CV B",                     122, 378),
        jackOut (M::outA, "OUT A",                   206, 332),
        jackOut (M::outB, "OUT B",                   244, 332),
        led (0,                                      { 167, 331, 22, 22 }),
        led (1,                                      { 167, 377, 22, 22 }),
    } };
    // clang-format on
    return table;
}

TimeRiftPanel::TimeRiftPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // The lights read lightA and lightB, in the order of led(0) and led(1).
    if (const auto* m = dynamic_cast<const TimeRift*> (context.module))
        readDisplaysFrom ({ &m->lightA, &m->lightB });
    // Each follower calls updateSyncVisibility at once and again after every change, whether it
    // comes from a click, undo, preset or restore.
    followParameter (".sync", [this] (float) { updateSyncVisibility(); });
    followParameter (".pingpong", [this] (float) { updateSyncVisibility(); });
    // This call also runs when neither parameter exists and no follower was attached.
    updateSyncVisibility();
}

void TimeRiftPanel::updateSyncVisibility()
{
    const auto isOn = [this] (const char* suffix) {
        const auto* parameter = tree.getParameter (key + suffix);
        // A normalised value above 0.5 counts as on. A missing parameter counts as off, so the
        // TIME knobs and X-FEED stay visible.
        return parameter != nullptr && parameter->getValue() > 0.5f;
    };
    const auto show = [this] (const char* suffix, bool visible) {
        // A suffix with no placed child is skipped.
        if (auto* child = childFor (suffix))
            child->setVisible (visible);
    };

    const auto sync = isOn (".sync");
    // With sync off the free time knobs show; with it on, the division knobs and TEMPO take their
    // place.
    for (const auto* suffix : { ".timeA", ".timeB" })
        show (suffix, ! sync);
    for (const auto* suffix : { ".divA", ".divB", ".tempo" })
        show (suffix, sync);
    show (".xfeed", ! isOn (".pingpong"));
    // The panel is repainted because hidden knobs uncover the face behind them.
    repaint();
}

} // namespace tulvex
