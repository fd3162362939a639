/*
 * Suggests where a dragged cable end could go. suggestPatches takes the jack being dragged (the
 * anchor) and a list of candidate jacks, orients each pair as source to destination, and drops
 * pairs the engine rejects or that repeat an existing cable. describeJack turns both jacks into
 * stripped type keys and jack names, and findPatchRule looks them up in the rule table. Each score
 * is then adjusted for self-feedback and for existing cables. The results are stable-sorted best
 * first and cut to `limit`, keeping only the best suggestion of each rule.
 */
#include "engine/PatchSuggestions.h"

#include "engine/PatchRules.h"

#include <algorithm>

namespace tulvex
{

JackInfo describeJack (const ModuleGraph& engine, const ModuleKeyFunction& keyOf, const JackRef& jack,
                       const std::vector<Cable>& cables)
{
    JackInfo info;
    info.module = jack.module;
    info.port = jack.port;
    info.isInput = jack.isInput;
    info.typeKey = stripSuffix (keyOf (jack.module));

    // A missing module or an out-of-range port leaves jackName empty and kind at cv; cableCount is
    // still counted.
    if (const auto* module = engine.getModule (jack.module))
    {
        const auto& ports = jack.isInput ? module->inputs : module->outputs;
        if (jack.port >= 0 && (size_t) jack.port < ports.size())
        {
            info.jackName = stripSuffix (ports[(size_t) jack.port].name);
            info.kind = ports[(size_t) jack.port].kind;
        }
    }

    // An input counts cables ending at it and an output counts cables starting at it; each
    // matching cable adds one.
    for (const auto& cable : cables)
    {
        const bool uses = jack.isInput ? (cable.dstModule == jack.module && cable.dstPort == jack.port)
                                       : (cable.srcModule == jack.module && cable.srcPort == jack.port);
        info.cableCount += uses ? 1 : 0;
    }
    return info;
}

std::vector<SuggestedPatch> suggestPatches (const ModuleGraph& engine, const ModuleKeyFunction& keyOf,
                                            const JackRef& anchor, const std::vector<JackRef>& candidates, int limit)
{
    const auto cables = engine.getCables();
    const auto anchorInfo = describeJack (engine, keyOf, anchor, cables);
    const auto& rules = patchRules();

    std::vector<SuggestedPatch> scored;
    for (const auto& candidate : candidates)
    {
        // Two inputs or two outputs cannot form a cable, so only candidates on the other side of
        // the anchor are scored.
        if (candidate.isInput == anchor.isInput)
            continue;

        const auto& source = anchor.isInput ? candidate : anchor;
        const auto& destination = anchor.isInput ? anchor : candidate;
        const Cable cable { source.module, source.port, destination.module, destination.port, -1 };
        // Skipped when the engine rejects the cable or when a cable with the same ends already
        // exists.
        if (! engine.isValidCable (cable)
            || std::any_of (cables.begin(), cables.end(), [&] (const Cable& c) { return c.sameEnds (cable); }))
            continue;

        const auto candidateInfo = describeJack (engine, keyOf, candidate, cables);
        const auto& sourceInfo = anchor.isInput ? candidateInfo : anchorInfo;
        const auto& destinationInfo = anchor.isInput ? anchorInfo : candidateInfo;

        const int rule =
            findPatchRule (sourceInfo.typeKey, sourceInfo.jackName, destinationInfo.typeKey, destinationInfo.jackName);
        // The first matching rule wins, so a rule with a score of zero or less acts as a veto: it
        // hides the pair even if a later rule would match.
        if (rule < 0 || rules[(size_t) rule].score <= 0.0f)
            continue;

        SuggestedPatch result { candidate.module,          candidate.port,
                                candidate.isInput,         rules[(size_t) rule].score,
                                rules[(size_t) rule].text, rule };

        // A self-patch loses 4: a rule scoring 5 ends at 1 before the free-jack bonus.
        if (source.module == destination.module)
        {
            result.text << " It feeds the module back into itself, which can run away - start with the knobs low.";
            result.score -= 4.0f;
        }

        // Dragging from an output: a busy input gets a note on stacking, and a free input gets +2.
        // Dragging from an input: a free output gets only +1.
        if (! anchor.isInput)
        {
            const int n = candidateInfo.cableCount;
            if (n > 0)
                result.text << " That input already has " << n << (n == 1 ? " cable" : " cables")
                            << "; stacking adds them together.";
            else
                result.score += 2.0f;
        }
        else if (candidateInfo.cableCount == 0)
        {
            result.score += 1.0f;
        }
        scored.push_back (std::move (result));
    }

    // The sort is stable, so candidates with equal scores keep their order from `candidates`.
    std::stable_sort (scored.begin(), scored.end(),
                      [] (const SuggestedPatch& a, const SuggestedPatch& b) { return a.score > b.score; });

    std::vector<SuggestedPatch> taken;
    for (auto& result : scored)
    {
        // A limit of zero or less returns nothing.
        if ((int) taken.size() >= limit)
            break;
        // Only the best-scoring suggestion of each rule is kept. If rule 3 yields scores 7 and 5,
        // only the 7 survives and the next slot goes to another rule.
        if (std::any_of (taken.begin(), taken.end(), [&] (const SuggestedPatch& t) { return t.rule == result.rule; }))
            continue;
        taken.push_back (std::move (result));
    }
    return taken;
}

} // namespace tulvex
