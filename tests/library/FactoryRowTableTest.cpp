/*
 * Checks all 144 factory rows, in ascending order, against a table of expected values. For each
 * row it first compares the patch data that factoryRow returns: category, look, rack size, tempo,
 * key parameter text, the row's own cable list and factoryDigest. It then loads the row into one
 * shared TulvexProcessor and compares the resulting CABINET module string, the installed cable
 * count and, for sized racks, the rack size. Because the processor is reused, each load must fully
 * replace what the previous row installed. A second test shows that the digest changes for one
 * edited value and for two reordered cables.
 */
#include "engine/RackTestSupport.h"
#include "library/FactoryKeyParams.h"
#include "library/FactoryTestSupport.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// Every factory row as the processor shows it after loading it. The look, CABINET text, cable
// counts and placements follow the row lists and formulas of the table; key values, cable lists
// and digests were read against them once (see FactoryRackTest for the worked rows) and are
// pinned here, so an unintended edit of any factory value, cable or placement fails.
struct RowExpectation
{
    // Must equal the entry's position in rowTable. The loop asserts this before comparing anything
    // else. A row inserted, dropped or moved mid-table therefore stops the test at the first
    // shifted entry. Without it, every later row would be reported as wrong against its
    // neighbour's values. With 144 entries kept by hand, this is what keeps the table in step with
    // factoryRow's numbering.
    int index;
    // Compared against patch.category as text. Categories do not come in contiguous blocks. Rows
    // 96 to 111 are MIDI Instruments except 105 and 111, which are Evolving Textures. Rows 16 to
    // 31 mix Melodic Sequences with Melody & Beats. A row's category therefore cannot be inferred
    // from its neighbours when a new row is added.
    const char* category;
    // Compared to patch.theme as a plain int. The pinned rows use themes 0 to 16, and neighbouring
    // rows of one group carry different themes: rows 0 to 3 use 4, 1, 8 and 5. Neither the key
    // text nor the cabinet string contains it, so a changed theme shows up by name only in its own
    // check.
    int theme;
    // Compared to patch.cableway as a plain int; the pinned values lie between 0 and 6. Like
    // theme, it is read only from the patch and never from the processor after the load, so a
    // loader that ignored it would not fail here.
    int cableway;
    // Two forms occur. Rows with rackSize 0 list bare names in the starter rack's order, e.g. row
    // 0's midi,kbd,osc1,envA,lpgA,revA,out. Rows with a rack size give name@slot in ascending slot
    // order. Their slots can skip: in row 16, pdxA@1 is followed by casA@3, and seq@6 by dlyA@8.
    // Every listed slot is below the row's rackSize, e.g. out@11 in a rack of 12 for row 132.
    const char* cabinet; // CABINET "modules" after the load
    // Starter-rack rows take the starter's count, which differs by cabinet. It is 10 for the
    // midi,kbd rack of rows 0 to 15 and 13 for the seq/rotA racks and the twin-osc pad rack. It is
    // 16 with spcA and 18 for the racks that start with souA. For rows with their own cables it
    // matches the number of entries in cables. Row 16 lists 23, and row 17 adds six cables
    // (atlB.0>lpgA.2 to penA.0>envA.2) for 29.
    size_t engineCables; // cables installed (starter cabling, or the row's own without repeats)
    // Checked against patch.rackSize for every row, so starter rows must report 0 there as well.
    // It is checked against processor.getRackSize() only when positive. The pinned sizes are 12 or
    // 18, and the size does not follow from the highest slot used: row 113 places out@9 in a rack
    // of 18, while row 132 places out@11 in a rack of 12.
    int rackSize;        // 0 for a row over a starter rack
    // Compared with EXPECT_FLOAT_EQ, which allows a few units in the last place. Rows 0 to 15 and
    // 72 to 111 pin 0, while rows 32 to 47 carry a tempo over a starter rack. Rate keys in the
    // pinned text follow it. seqA.rate and rotA.rate equal tempo / 30 in rows 16 to 47 (row 17:
    // 112 / 30 = 3.73333). penA.rate equals tempo / 15 in rows 48 to 63 (row 48: 108 / 15 = 7.2).
    // A tempo edit alone therefore fails both here and in keyValues.
    float tempo;
    // Produced by keyParamText over the ids that keyParamIds(i) returns, separated by spaces. The
    // ids, their order and each value's printed form are all pinned: a value shown as 4.38901 must
    // print exactly so. The ids differ by group. Keyboard rows use osc1, envA1 and revA keys, and
    // sequenced rows add seqA or rotA keys. Drum rows pin the atlA, atlB and atlC models and the
    // penA divisions. Rows of one group need not list the same ids: row 0 shows only revA.decay,
    // while rows 4 and 13 add osc1.transpose.
    const char* keyValues; // keyParamIds of the row's group, "id=value"
    // Pinned as a 64-bit hex constant. DigestSeesASingleChangedValue below shows that one changed
    // value, and one swapped cable pair, each change it. That is why this one column guards the
    // values that the key text and the cable text leave out. Rows with identical cables and
    // cabinets, such as 64 to 71, are told apart by it and by keyValues.
    uint64_t digest;       // factoryDigest: every parameter, cable, placement, rack size, tempo
    // Empty exactly for the rows with rackSize 0, whose cabling comes from the starter rack. Other
    // rows list cables in the order the patch stores them, so reordering them fails here as well
    // as in the digest. Neighbouring rows can differ by one port only: row 48 triggers atlC from
    // penA.3, while row 49 uses penA.4. A copied row therefore needs its cables checked entry by
    // entry, not just their count.
    const char* cables;    // the row's own cables in order, "src.port>dst.port"
};

// clang-format off
const RowExpectation rowTable[] {
    { 0, "MIDI Instruments", 4, 5, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "revA.decay=4.38901", 0x5589e6316269be9aull,
      "" },
    { 1, "MIDI Instruments", 1, 6, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=8.2 envA1.mode=0 envA1.decay=0.55 revA.decay=2.6", 0xa3ad365549e17b2bull,
      "" },
    { 2, "MIDI Instruments", 8, 1, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=6.5 envA1.mode=0 envA1.decay=0.22 revA.decay=1.6", 0xfc3d55ffdac92bedull,
      "" },
    { 3, "MIDI Instruments", 5, 3, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.transpose=12 osc1.timbre=1.2 envA1.mode=0 envA1.decay=2.4 revA.decay=5.5", 0x398793e860f52da8ull,
      "" },
    { 4, "MIDI Instruments", 0, 4, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.transpose=-24 osc1.timbre=4.5 envA1.mode=1 envA1.decay=0.5 revA.decay=1.2", 0xd61ec17699272b3bull,
      "" },
    { 5, "MIDI Instruments", 3, 0, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=0.8 envA1.mode=1 envA1.decay=1.4 revA.decay=3.8", 0x7c6f65cbf3224237ull,
      "" },
    { 6, "MIDI Instruments", 9, 6, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=5.2 envA1.mode=1 envA1.decay=0.7 revA.decay=2.13087", 0xeaef1d4f17f74cc0ull,
      "" },
    { 7, "MIDI Instruments", 6, 3, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=0.6 envA1.mode=0 envA1.decay=3.2 revA.decay=6", 0x9ccc34f11be3c145ull,
      "" },
    { 8, "MIDI Instruments", 2, 1, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=7.8 envA1.mode=1 envA1.decay=0.35 revA.decay=2.2", 0x75a18f748e3db373ull,
      "" },
    { 9, "MIDI Instruments", 12, 4, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=3.2 envA1.mode=1 envA1.decay=0.9 revA.decay=2.60182", 0x6d64d12e90f6d696ull,
      "" },
    { 10, "MIDI Instruments", 7, 5, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=2.2 envA1.mode=1 envA1.decay=0.25 revA.decay=3", 0x833cdfa58156524cull,
      "" },
    { 11, "MIDI Instruments", 14, 0, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=1.4 envA1.mode=1 envA1.decay=2.6 revA.decay=7", 0x5d412f7699b88805ull,
      "" },
    { 12, "MIDI Instruments", 10, 3, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=6 envA1.mode=1 envA1.decay=1.1 revA.decay=3.07278", 0x0f9cd2e165b18f63ull,
      "" },
    { 13, "MIDI Instruments", 16, 6, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.transpose=-12 osc1.timbre=1.6 envA1.mode=1 envA1.decay=1.5 revA.decay=4.29648", 0x1dc54995d17b7381ull,
      "" },
    { 14, "MIDI Instruments", 11, 4, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=0.4 envA1.mode=1 envA1.decay=4 revA.decay=12", 0x4e7caec622c3fc7bull,
      "" },
    { 15, "MIDI Instruments", 15, 1, "midi,kbd,osc1,envA,lpgA,revA,out", 10, 0, 0.0f, "osc1.timbre=2.8 envA1.mode=0 envA1.decay=0.3 revA.decay=1.1", 0x4a25c51d46e1929dull,
      "" },
    { 16, "Melodic Sequences", 13, 5, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 96.0f, "atlA.model=28 seqA.root=0 seqA.scale=2 seqA.steps=16 seqA.rate=3.2 envA1.attack=0.002 envA1.decay=0.85 casA1.cutoff=4200 out.master=9", 0xddd407bc4c8e7a8eull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 17, "Melody & Beats", 4, 6, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 112.0f, "atlA.model=40 seqA.root=9 seqA.scale=2 seqA.steps=16 seqA.rate=3.73333 envA1.attack=0.06 envA1.decay=1.8 casA1.cutoff=2800 atlB.model=34 out.master=9", 0x65eeb1263c3a4722ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 18, "Melody & Beats", 1, 1, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 118.0f, "atlA.model=17 seqA.root=2 seqA.scale=5 seqA.steps=12 seqA.rate=3.93333 envA1.attack=0.003 envA1.decay=0.6 casA1.cutoff=3600 atlB.model=36 out.master=9", 0xe508424d2594a63eull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 19, "Melodic Sequences", 8, 3, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 84.0f, "atlA.model=11 seqA.root=7 seqA.scale=1 seqA.steps=8 seqA.rate=2.8 envA1.attack=0.09 envA1.decay=1.4 casA1.cutoff=2600 out.master=9", 0x8fc801d1a9871caeull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 20, "Melody & Beats", 5, 4, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 126.0f, "atlA.model=26 seqA.root=4 seqA.scale=6 seqA.steps=16 seqA.rate=4.2 envA1.attack=0.001 envA1.decay=0.35 casA1.cutoff=3200 atlB.model=33 out.master=9", 0xe97d5f39d912645cull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 21, "Melodic Sequences", 0, 0, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 76.0f, "atlA.model=24 seqA.root=5 seqA.scale=7 seqA.steps=10 seqA.rate=2.53333 envA1.attack=0.12 envA1.decay=2.2 casA1.cutoff=2200 out.master=9", 0x3e36879edf6b3b3full,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 22, "Melody & Beats", 3, 6, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 122.0f, "atlA.model=37 seqA.root=11 seqA.scale=2 seqA.steps=16 seqA.rate=4.06667 envA1.attack=0.002 envA1.decay=0.5 casA1.cutoff=3800 atlB.model=34 out.master=9", 0xcedc37ac15c6fea9ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 23, "Melody & Beats", 9, 3, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 134.0f, "atlA.model=21 seqA.root=3 seqA.scale=8 seqA.steps=14 seqA.rate=4.46667 envA1.attack=0.001 envA1.decay=0.4 casA1.cutoff=4400 atlB.model=35 out.master=9", 0x2edc616df489514cull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 24, "Melodic Sequences", 6, 1, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 68.0f, "atlA.model=29 seqA.root=9 seqA.scale=3 seqA.steps=16 seqA.rate=2.26667 envA1.attack=0.25 envA1.decay=2.6 casA1.cutoff=1900 out.master=9", 0x2c70f6aa7b6c6c6aull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 25, "Melody & Beats", 2, 4, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 104.0f, "atlA.model=14 seqA.root=0 seqA.scale=11 seqA.steps=12 seqA.rate=3.46667 envA1.attack=0.004 envA1.decay=0.7 casA1.cutoff=3000 atlB.model=41 out.master=9", 0xd1070b6315d03510ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 26, "Melodic Sequences", 12, 5, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 100.0f, "atlA.model=38 seqA.root=2 seqA.scale=10 seqA.steps=16 seqA.rate=3.33333 envA1.attack=0.002 envA1.decay=0.9 casA1.cutoff=3400 out.master=9", 0xe9963cd914d8feacull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 27, "Melodic Sequences", 7, 0, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 62.0f, "atlA.model=31 seqA.root=7 seqA.scale=5 seqA.steps=8 seqA.rate=2.06667 envA1.attack=0.3 envA1.decay=3 casA1.cutoff=1700 out.master=9", 0xecd16285f5e8df03ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 28, "Melody & Beats", 14, 3, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 116.0f, "atlA.model=25 seqA.root=10 seqA.scale=2 seqA.steps=16 seqA.rate=3.86667 envA1.attack=0.001 envA1.decay=0.45 casA1.cutoff=3500 atlB.model=43 out.master=9", 0x1f2a6fd597ca217full,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 29, "Melodic Sequences", 10, 6, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 23, 12, 90.0f, "atlA.model=32 seqA.root=4 seqA.scale=1 seqA.steps=16 seqA.rate=3 envA1.attack=0.001 envA1.decay=2.4 casA1.cutoff=5000 out.master=9", 0xc332ae41091ba443ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 30, "Melody & Beats", 16, 4, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 94.0f, "atlA.model=22 seqA.root=6 seqA.scale=12 seqA.steps=16 seqA.rate=3.13333 envA1.attack=0.08 envA1.decay=1.2 casA1.cutoff=2400 atlB.model=36 out.master=9", 0x2f9eefa91d00aa97ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 31, "Melody & Beats", 11, 1, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 140.0f, "atlA.model=44 seqA.root=1 seqA.scale=15 seqA.steps=12 seqA.rate=4.66667 envA1.attack=0.002 envA1.decay=0.55 casA1.cutoff=3900 atlB.model=34 out.master=9", 0x28eb33ea2b83cebaull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.0>atlB.5 penA.0>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 32, "Melodic Sequences", 15, 5, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 84.0f, "seqA.root=0 seqA.scale=10 seqA.steps=8 seqA.rate=2.8 osc1.timbre=1.8 envA1.decay=0.5", 0x549fa36d33f29a74ull,
      "" },
    { 33, "Melodic Sequences", 13, 5, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 96.0f, "seqA.root=7 seqA.scale=1 seqA.steps=16 seqA.rate=3.2 osc1.timbre=2.6 envA1.decay=0.3", 0x1640682d623adc1aull,
      "" },
    { 34, "Melodic Sequences", 4, 1, "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 66.0f, "rotA.root=4 rotA.scale=14 rotA.steps=8 rotA.rate=2.2 osc1.timbre=2 envA1.decay=0.8", 0x446ef779db393d07ull,
      "" },
    { 35, "Melodic Sequences", 1, 3, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 72.0f, "seqA.root=9 seqA.scale=2 seqA.steps=12 seqA.rate=2.4 osc1.timbre=3.4 envA1.decay=0.9", 0x7dc33ecb35cf678dull,
      "" },
    { 36, "Melodic Sequences", 8, 4, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 108.0f, "seqA.root=2 seqA.scale=5 seqA.steps=16 seqA.rate=3.6 osc1.timbre=4.2 envA1.decay=0.35", 0x7e3356a0095fd7b1ull,
      "" },
    { 37, "Melodic Sequences", 5, 0, "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 78.0f, "rotA.root=5 rotA.scale=7 rotA.steps=10 rotA.rate=2.6 osc1.timbre=1.2 envA1.decay=1.1", 0x5ce5d28044734e5dull,
      "" },
    { 38, "Melodic Sequences", 0, 6, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 90.0f, "seqA.root=10 seqA.scale=8 seqA.steps=8 seqA.rate=3 osc1.timbre=5 envA1.decay=0.4", 0x9d1fd45b02835302ull,
      "" },
    { 39, "Melodic Sequences", 3, 3, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 114.0f, "seqA.root=3 seqA.scale=3 seqA.steps=16 seqA.rate=3.8 osc1.timbre=3.8 envA1.decay=0.25", 0xabf4de3f03070312ull,
      "" },
    { 40, "Melodic Sequences", 9, 1, "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 60.0f, "rotA.root=7 rotA.scale=10 rotA.steps=12 rotA.rate=2 osc1.timbre=1.5 envA1.decay=1.4", 0x3364e03939933605ull,
      "" },
    { 41, "Melodic Sequences", 6, 4, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 126.0f, "seqA.root=1 seqA.scale=4 seqA.steps=16 seqA.rate=4.2 osc1.timbre=4.8 envA1.decay=0.2", 0xc4ed32cddae644adull,
      "" },
    { 42, "Melodic Sequences", 2, 5, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 75.0f, "seqA.root=5 seqA.scale=10 seqA.steps=12 seqA.rate=2.5 osc1.timbre=2.2 envA1.decay=0.7", 0xcd72c55f26c8f937ull,
      "" },
    { 43, "Melodic Sequences", 12, 0, "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 102.0f, "rotA.root=6 rotA.scale=13 rotA.steps=9 rotA.rate=3.4 osc1.timbre=3 envA1.decay=0.45", 0xe23818b98287ed5eull,
      "" },
    { 44, "Melodic Sequences", 7, 3, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 60.0f, "seqA.root=8 seqA.scale=1 seqA.steps=8 seqA.rate=2 osc1.timbre=2.8 envA1.decay=0.6", 0x95fc73ff89cb1a39ull,
      "" },
    { 45, "Melodic Sequences", 14, 6, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 81.0f, "seqA.root=4 seqA.scale=6 seqA.steps=16 seqA.rate=2.7 osc1.timbre=3.6 envA1.decay=0.75", 0x6502d27601cba6ccull,
      "" },
    { 46, "Melodic Sequences", 10, 4, "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 69.0f, "rotA.root=9 rotA.scale=11 rotA.steps=6 rotA.rate=2.3 osc1.timbre=1 envA1.decay=1.6", 0x6711fee894f2e47bull,
      "" },
    { 47, "Melodic Sequences", 16, 1, "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13, 0, 63.0f, "seqA.root=2 seqA.scale=15 seqA.steps=16 seqA.rate=2.1 osc1.timbre=2.4 envA1.decay=0.55", 0x461f124283988bf9ull,
      "" },
    { 48, "Rhythms & Percussion", 11, 5, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 108.0f, "atlA.model=34 atlB.model=33 atlC.model=35 atlA.coarse=52 penA.divA=2.03125 penA.divB=1.40625 penA.rate=7.2 out.master=9.5", 0x12b997e9fb92b28eull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 49, "Rhythms & Percussion", 15, 5, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 96.0f, "atlA.model=34 atlB.model=36 atlC.model=35 atlA.coarse=57 penA.divA=1.40625 penA.divB=2.65625 penA.rate=6.4 out.master=9", 0x0d1f1bb28ea31fe2ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 50, "Rhythms & Percussion", 13, 6, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 124.0f, "atlA.model=34 atlB.model=33 atlC.model=43 atlA.coarse=62 penA.divA=2.03125 penA.divB=3.28125 penA.rate=8.26667 out.master=9.2", 0x206109fceb779c79ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 51, "Rhythms & Percussion", 4, 3, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 114.0f, "atlA.model=36 atlB.model=33 atlC.model=35 atlA.coarse=260 penA.divA=2.65625 penA.divB=3.90625 penA.rate=7.6 out.master=9", 0x498f08c16744fe45ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 52, "Rhythms & Percussion", 1, 4, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 88.0f, "atlA.model=34 atlB.model=41 atlC.model=35 atlA.coarse=52 penA.divA=0.78125 penA.divB=2.65625 penA.rate=5.86667 out.master=9.4", 0x7f1485ac28d7d72bull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 53, "Rhythms & Percussion", 8, 0, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 132.0f, "atlA.model=34 atlB.model=36 atlC.model=35 atlA.coarse=57 penA.divA=1.40625 penA.divB=3.28125 penA.rate=8.8 out.master=9", 0xccb4402117b2ef0dull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 54, "Rhythms & Percussion", 5, 6, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 100.0f, "atlA.model=45 atlB.model=33 atlC.model=43 atlA.coarse=260 penA.divA=2.03125 penA.divB=3.90625 penA.rate=6.66667 out.master=8.8", 0x8b55c8a419dbf448ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 55, "Rhythms & Percussion", 0, 3, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 92.0f, "atlA.model=34 atlB.model=33 atlC.model=35 atlA.coarse=67 penA.divA=0.78125 penA.divB=1.40625 penA.rate=6.13333 out.master=9.5", 0x2b968e040bcf8218ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 56, "Rhythms & Percussion", 3, 1, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 120.0f, "atlA.model=33 atlB.model=36 atlC.model=43 atlA.coarse=259 penA.divA=2.03125 penA.divB=2.65625 penA.rate=8 out.master=9", 0x640db0ed0e0b1c19ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 57, "Rhythms & Percussion", 9, 4, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 128.0f, "atlA.model=34 atlB.model=36 atlC.model=41 atlA.coarse=57 penA.divA=1.40625 penA.divB=2.03125 penA.rate=8.53333 out.master=9.3", 0x5bc6ac158e3bd041ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 58, "Rhythms & Percussion", 6, 5, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 104.0f, "atlA.model=34 atlB.model=45 atlC.model=35 atlA.coarse=62 penA.divA=2.65625 penA.divB=3.28125 penA.rate=6.93333 out.master=9.1", 0x14c7ec23e01bff2dull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 59, "Rhythms & Percussion", 2, 0, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 98.0f, "atlA.model=34 atlB.model=36 atlC.model=35 atlA.coarse=67 penA.divA=0.78125 penA.divB=3.28125 penA.rate=6.53333 out.master=9.4", 0x04ed6cdc4b93e282ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 60, "Rhythms & Percussion", 12, 3, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 110.0f, "atlA.model=33 atlB.model=34 atlC.model=35 atlA.coarse=221 penA.divA=1.40625 penA.divB=3.90625 penA.rate=7.33333 out.master=9", 0xed3fb26fb145be9eull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 61, "Rhythms & Percussion", 7, 6, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 138.0f, "atlA.model=34 atlB.model=43 atlC.model=36 atlA.coarse=57 penA.divA=3.28125 penA.divB=2.03125 penA.rate=9.2 out.master=9.2", 0xc2dd72ba3d3eccc8ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 62, "Rhythms & Percussion", 14, 4, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 106.0f, "atlA.model=36 atlB.model=33 atlC.model=35 atlA.coarse=440 penA.divA=3.90625 penA.divB=2.65625 penA.rate=7.06667 out.master=9", 0x1d3d8777e6d92291ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.4>atlC.5 penA.4>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 63, "Rhythms & Percussion", 10, 1, "atlA@0,atlB@1,atlC@2,penA@3,casA@4,envA@5,lpgA@6,dlyA@7,revA@8,out@9", 28, 12, 116.0f, "atlA.model=34 atlB.model=35 atlC.model=33 atlA.coarse=67 penA.divA=2.03125 penA.divB=3.28125 penA.rate=7.73333 out.master=9.3", 0x72c25891a2faee27ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>atlA.5 penA.1>envA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>atlB.5 penA.2>envA.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 penA.3>atlC.5 penA.3>envA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 64, "Pads & Drones", 16, 5, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 60.0f, "atlA.model=9 atlB.model=24 atlC.model=12 atlA.coarse=130.81 atlB.coarse=195.993 atlC.coarse=261.62 revA.decay=6", 0xc1706841f242fb81ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 65, "Pads & Drones", 11, 5, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 64.0f, "atlA.model=14 atlB.model=24 atlC.model=12 atlA.coarse=65.41 atlB.coarse=98.0038 atlC.coarse=130.82 revA.decay=7.5", 0x53d05a04163e49f8ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 66, "Pads & Drones", 15, 6, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 68.0f, "atlA.model=22 atlB.model=23 atlC.model=12 atlA.coarse=174.61 atlB.coarse=219.991 atlC.coarse=261.618 revA.decay=9", 0x45f7b335ebe77e06ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 67, "Pads & Drones", 13, 1, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 72.0f, "atlA.model=11 atlB.model=30 atlC.model=24 atlA.coarse=98 atlB.coarse=130.81 atlC.coarse=196 revA.decay=6", 0xdf698d1c23c86cb6ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 68, "Pads & Drones", 4, 4, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 76.0f, "atlA.model=10 atlB.model=9 atlC.model=12 atlA.coarse=55 atlB.coarse=110 atlC.coarse=164.813 revA.decay=7.5", 0x311b86a42b8cd889ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 69, "Pads & Drones", 1, 0, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 80.0f, "atlA.model=16 atlB.model=29 atlC.model=24 atlA.coarse=146.83 atlB.coarse=220.245 atlC.coarse=261.622 revA.decay=9", 0xaf58445f6c85f9deull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 70, "Pads & Drones", 8, 6, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 84.0f, "atlA.model=44 atlB.model=14 atlC.model=24 atlA.coarse=110 atlB.coarse=130.812 atlC.coarse=164.813 revA.decay=6", 0xd4d333171d4b03b1ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 71, "Pads & Drones", 5, 3, "atlA@0,atlB@1,atlC@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 25, 12, 88.0f, "atlA.model=26 atlB.model=15 atlC.model=12 atlA.coarse=73.42 atlB.coarse=110.005 atlC.coarse=174.622 revA.decay=7.5", 0x9ef2887078a2527full,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 envA.3>atlB.1 atlC.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 envA.3>atlC.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 72, "Pads & Drones", 0, 1, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=146.83 osc2.coarse=220 envA1.attack=4 revA.decay=14", 0x492baf214a1e2e24ull,
      "" },
    { 73, "Pads & Drones", 3, 4, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=196 osc2.coarse=197.2 envA1.attack=2.5 revA.decay=9", 0xd95bb1ebf38d9951ull,
      "" },
    { 74, "Pads & Drones", 9, 5, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=110 osc2.coarse=164.81 envA1.attack=2.5 revA.decay=7.61704", 0x2d664323ca56f26bull,
      "" },
    { 75, "Pads & Drones", 6, 0, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=523.25 osc2.coarse=783.99 envA1.attack=2.5 revA.decay=11", 0x6f8e0dce391c171bull,
      "" },
    { 76, "Pads & Drones", 2, 3, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=55 osc2.coarse=82.41 envA1.attack=2.5 revA.decay=12.9706", 0xd6c1c4d315b37e97ull,
      "" },
    { 77, "Pads & Drones", 12, 6, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=233.08 osc2.coarse=349.23 envA1.attack=2.5 revA.decay=8.64726", 0xb6cb4528a71d71e9ull,
      "" },
    { 78, "Pads & Drones", 7, 4, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=174.61 osc2.coarse=261.63 envA1.attack=2.5 revA.decay=12", 0x8ef45b0079cf1dc9ull,
      "" },
    { 79, "Pads & Drones", 14, 1, "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13, 0, 0.0f, "osc1.coarse=130.81 osc2.coarse=196 envA1.attack=6 revA.decay=14", 0xb6ba84abfcac7c14ull,
      "" },
    { 80, "Sound Effects", 10, 5, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.7 envA2.attack=0.8 revA.decay=3.08113", 0x2d95a615809a7398ull,
      "" },
    { 81, "Sound Effects", 16, 5, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.203838 envA2.attack=0.05 revA.decay=4.30483", 0x31e677d05133c125ull,
      "" },
    { 82, "Sound Effects", 11, 6, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.253453 envA2.attack=0.8 revA.decay=2.32843", 0x97ede96d2fce9595ull,
      "" },
    { 83, "Sound Effects", 15, 1, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.303068 envA2.attack=0.8 revA.decay=3.55208", 0xacb68f8f26f0a962ull,
      "" },
    { 84, "Sound Effects", 13, 3, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=1.1 envA2.attack=2.5 revA.decay=1.57574", 0x1b286edb3da47617ull,
      "" },
    { 85, "Sound Effects", 4, 0, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.402298 envA2.attack=0.8 revA.decay=2.79939", 0xb9f974b7a1a52b83ull,
      "" },
    { 86, "Sound Effects", 1, 6, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.451908 envA2.attack=0.004 revA.decay=4.02309", 0xc528a3740f5c689cull,
      "" },
    { 87, "Sound Effects", 8, 3, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.501523 envA2.attack=0.3 revA.decay=7", 0x43d09ab32b9f189aull,
      "" },
    { 88, "Sound Effects", 5, 1, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.231133 envA2.attack=0.8 revA.decay=3.27034", 0x08b5cf852f8ae774ull,
      "" },
    { 89, "Sound Effects", 0, 4, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.55 dlyA.timeA=0.280748 envA2.attack=0.8 revA.decay=4.49404", 0x354af310f2db7498ull,
      "" },
    { 90, "Sound Effects", 3, 5, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.32 envA2.attack=3 revA.decay=6", 0x5bc302eb4be2db39ull,
      "" },
    { 91, "Sound Effects", 9, 0, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.379978 envA2.attack=0.8 revA.decay=3.7413", 0xd2c7906536d03d26ull,
      "" },
    { 92, "Sound Effects", 6, 3, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.429594 envA2.attack=0.8 revA.decay=1.76495", 0xb75cbb195f39ad7cull,
      "" },
    { 93, "Sound Effects", 2, 6, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.479204 envA2.attack=1.5 revA.decay=2.9886", 0xaedec20e9f957f6full,
      "" },
    { 94, "Sound Effects", 12, 4, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.208814 envA2.attack=6 revA.decay=4.2123", 0x34a93b41f3b48dd5ull,
      "" },
    { 95, "Sound Effects", 7, 1, "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18, 0, 0.0f, "dlyA.fb=0.62 dlyA.timeA=0.258429 envA2.attack=0.8 revA.decay=8", 0x877859f340b84cfeull,
      "" },
    { 96, "MIDI Instruments", 14, 5, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=7 spcA.tilt=5 revA.decay=3", 0xffba4e5f8f40a941ull,
      "" },
    { 97, "MIDI Instruments", 10, 5, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=2 spcA.q=8 spcA.tilt=6 revA.decay=3", 0x2f90c53aba171f27ull,
      "" },
    { 98, "MIDI Instruments", 16, 6, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=6 spcA.tilt=4 revA.decay=3", 0x7bd3622cf1836c70ull,
      "" },
    { 99, "MIDI Instruments", 11, 1, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=9 spcA.tilt=5 revA.decay=3", 0x2cfda2b1644bd9cbull,
      "" },
    { 100, "MIDI Instruments", 15, 3, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=6 spcA.q=6.5 spcA.tilt=5.5 revA.decay=3", 0x7af392e1083007b3ull,
      "" },
    { 101, "MIDI Instruments", 13, 4, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=3 spcA.q=5 spcA.tilt=7.5 revA.decay=3", 0xc18af8529b3a49bcull,
      "" },
    { 102, "MIDI Instruments", 4, 6, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=9.5 spcA.tilt=7 revA.decay=3", 0x7790f7753eebda58ull,
      "" },
    { 103, "MIDI Instruments", 1, 3, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=4 spcA.tilt=2.5 revA.decay=3", 0xb06179aff562c456ull,
      "" },
    { 104, "MIDI Instruments", 8, 1, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=1.5 spcA.q=7 spcA.tilt=6.5 revA.decay=3", 0xd623ceb0c8d1932aull,
      "" },
    { 105, "Evolving Textures", 5, 4, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=2 spcA.response=5.5 spcA.q=7.5 spcA.tilt=5 revA.decay=8", 0x12c7f77ae380a79dull,
      "" },
    { 106, "MIDI Instruments", 0, 5, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=4 spcA.q=7.5 spcA.tilt=5 revA.decay=3", 0xf1ae79756bb74866ull,
      "" },
    { 107, "MIDI Instruments", 3, 0, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=0 spcA.q=8 spcA.tilt=5 revA.decay=3", 0x92c467bcdce4dd73ull,
      "" },
    { 108, "MIDI Instruments", 9, 3, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=5 spcA.q=6 spcA.tilt=3.5 revA.decay=6", 0x76f05dab34b4b4b7ull,
      "" },
    { 109, "MIDI Instruments", 6, 6, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=1 spcA.response=9 spcA.q=5.5 spcA.tilt=6 revA.decay=3", 0xd42afc75c881da73ull,
      "" },
    { 110, "MIDI Instruments", 2, 4, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=0 spcA.response=0 spcA.q=10 spcA.tilt=6 revA.decay=3", 0x72347d7894276923ull,
      "" },
    { 111, "Evolving Textures", 12, 1, "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16, 0, 0.0f, "envA1.mode=2 spcA.response=7 spcA.q=8.5 spcA.tilt=6.5 revA.decay=9", 0x018d9eacfc170426ull,
      "" },
    { 112, "Rhythms & Percussion", 7, 5, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,penA@6,mmA@7,dlyA@8,revA@9,out@10", 25, 18, 98.0f, "atlA.model=45 pdxA.tableA=5 penA.rate=6.53333 out.master=7.3 revA.decay=2.5", 0xca3d63be8cf637f1ull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>envA.0 penA.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 113, "Pads & Drones", 14, 5, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,mmA@6,dlyA@7,revA@8,out@9", 22, 18, 64.0f, "atlA.model=9 pdxA.tableA=0 out.master=7.8 revA.decay=7", 0x628e283a64cb22c8ull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 114, "Melodic Sequences", 10, 6, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,mmA@8,dlyA@9,revA@10,out@11", 27, 18, 104.0f, "atlA.model=39 pdxA.tableA=2 seqA.steps=5 seqB.steps=7 out.master=7.3 revA.decay=3.2", 0x4da1f5ec7c5c15fbull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 115, "Melodic Sequences", 16, 1, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,mmA@8,dlyA@9,revA@10,out@11", 27, 18, 82.0f, "atlA.model=40 pdxA.tableA=1 seqA.steps=8 seqB.steps=8 out.master=7.3 revA.decay=4.8", 0x88d92ca89a17a59bull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 116, "Rhythms & Percussion", 11, 3, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,penA@6,mmA@7,dlyA@8,revA@9,out@10", 25, 18, 114.0f, "atlA.model=32 pdxA.tableA=2 penA.rate=7.6 out.master=7.3 revA.decay=2.5", 0xb17aaf4f3fbb41a7ull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>envA.0 penA.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 117, "Rhythms & Percussion", 15, 4, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,penA@6,mmA@7,dlyA@8,revA@9,out@10", 25, 18, 91.0f, "atlA.model=33 pdxA.tableA=5 penA.rate=6.06667 out.master=7.3 revA.decay=2.5", 0x4f2ca93c67ceb218ull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>envA.0 penA.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 118, "Melodic Sequences", 13, 0, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,mmA@8,dlyA@9,revA@10,out@11", 27, 18, 124.0f, "atlA.model=28 pdxA.tableA=1 seqA.steps=12 seqB.steps=8 out.master=7.3 revA.decay=3.2", 0xcbc12d2c02a16c6bull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 119, "Melodic Sequences", 4, 3, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,mmA@8,dlyA@9,revA@10,out@11", 27, 18, 96.0f, "atlA.model=38 pdxA.tableA=2 seqA.steps=16 seqB.steps=16 out.master=7.3 revA.decay=3.2", 0x83cc02c85428f163ull,
      "mmA.0>mmA.2 mmA.1>casA.2 mmA.0>atlA.1 mmA.1>pdxA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 120, "Pads & Drones", 1, 1, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,dlyA@5,revA@6,out@7", 20, 12, 92.0f, "atlA.model=14 atlB.model=24 out.master=9 revA.decay=6", 0xfd9f1e5ad87a795cull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 envA.0>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 envA.1>atlB.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 121, "Melodic Sequences", 8, 4, "atlA@0,casA@1,envA@2,lpgA@3,seq@4,dlyA@6,revA@7,out@8", 15, 12, 92.0f, "atlA.model=32 seqA.steps=8 seqB.steps=7 out.master=9 revA.decay=2.3", 0x31cff57628e40a28ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 envA.0>atlA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 122, "Pads & Drones", 5, 5, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,dlyA@5,revA@6,out@7", 20, 12, 92.0f, "atlA.model=29 atlB.model=30 out.master=9 revA.decay=6", 0x052afee7e5ceb2a9ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 envA.0>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 envA.1>atlB.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 123, "Pads & Drones", 0, 0, "pdxA@0,atlB@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 19, 12, 92.0f, "atlB.model=24 pdxA.tableA=1 out.master=9 revA.decay=6", 0xc51288fee5777281ull,
      "pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 envA.1>atlB.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 124, "Rhythms & Percussion", 3, 3, "pdxA@0,casA@2,envA@3,lpgA@4,seq@6,dlyA@8,revA@9,out@10", 13, 12, 94.0f, "pdxA.tableA=5 seqA.steps=8 seqB.steps=7 out.master=9 revA.decay=2.3", 0xacebea1a9700ca9dull,
      "pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 seq.0>pdxA.0 seq.1>envA.0 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 125, "Pads & Drones", 9, 6, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,dlyA@5,revA@6,out@7", 20, 12, 92.0f, "atlA.model=9 atlB.model=14 out.master=9 revA.decay=6", 0xf7a99fb09df7cf1aull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 envA.0>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 envA.1>atlB.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 126, "Evolving Textures", 6, 4, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,dlyA@5,revA@6,out@7", 20, 12, 92.0f, "atlA.model=14 atlB.model=24 out.master=9 revA.decay=6", 0x98d16832a81f7473ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 envA.0>atlA.1 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 envA.1>atlB.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 127, "Melody & Beats", 2, 1, "pdxA@0,atlA@2,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12", 29, 18, 116.0f, "atlA.model=25 atlB.model=34 pdxA.tableA=1 seqA.steps=8 seqB.steps=7 penA.rate=5.8 out.master=6 revA.decay=2.3", 0x6da584bc679d0d45ull,
      "pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>revA.0 casA.0>dlyA.0 seq.0>pdxA.0 seq.1>envA.0 atlA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>revA.1 casA.1>dlyA.1 seq.2>atlA.0 seq.3>envA.1 seq.3>atlA.5 envA.1>atlA.1 penA.0>atlB.5 penA.0>envA.2 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 128, "Pads & Drones", 12, 5, "pdxA@0,atlB@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", 21, 12, 72.0f, "atlB.model=12 pdxA.tableA=0 out.master=7 revA.decay=7", 0x52bef6eec4091652ull,
      "envA.2>pdxA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.2>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 envA.3>atlB.1 envA.1>atlB.2 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.3>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 129, "Melodic Sequences", 7, 5, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,seq@6,dlyA@8,revA@9,out@10", 28, 12, 104.0f, "atlA.model=22 atlB.model=21 seqA.steps=8 seqB.steps=8 out.master=7 revA.decay=3.2", 0x92d1b4c83d143b9eull,
      "envA.2>atlA.1 envA.0>atlA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.2>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 envA.3>atlB.1 envA.1>atlB.2 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.3>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>atlB.0 seq.3>envA.1 seq.3>atlB.5 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 130, "Rhythms & Percussion", 14, 6, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,penA@5,dlyA@6,revA@7,out@8", 26, 12, 118.0f, "atlA.model=45 atlB.model=33 penA.rate=7.86667 out.master=9.5 revA.decay=1.4", 0xfd5185c4313086c4ull,
      "envA.2>atlA.1 envA.0>atlA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.2>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 penA.1>envA.0 penA.1>atlA.5 envA.3>atlB.1 envA.1>atlB.2 atlB.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.3>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 penA.2>envA.1 penA.2>atlB.5 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 131, "Melodic Sequences", 10, 1, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10", 26, 12, 88.0f, "atlA.model=28 pdxA.tableA=2 seqA.steps=5 seqB.steps=7 out.master=7 revA.decay=3.2", 0xc591485004b5877dull,
      "envA.2>atlA.1 envA.0>atlA.2 atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.2>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 envA.3>pdxA.2 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.3>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 seq.2>pdxA.0 seq.3>envA.1 dlyA.0>out.2 dlyA.1>out.3 revA.0>out.2 revA.1>out.3" },
    { 132, "Ebbermoor", 16, 3, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 21, 12, 72.0f, "pdxA.tableA=0 osc1.coarse=196 penA.rate=2.4 out.master=7.5 revA.decay=6", 0x7d57d4c2703e5c88ull,
      "souA.3>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 133, "Ebbermoor", 11, 4, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 21, 12, 81.0f, "pdxA.tableA=0 osc1.coarse=196 penA.rate=2.7 out.master=7.5 revA.decay=6", 0xb3913ad781be258bull,
      "souA.3>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 134, "Ebbermoor", 15, 0, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 23, 12, 90.0f, "pdxA.tableA=0 osc1.coarse=220 penA.rate=3 out.master=7.5 revA.decay=3.1", 0x65e3108cbb086322ull,
      "souA.5>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 penA.1>envA.0 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 penA.2>envA.1 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 135, "Ebbermoor", 13, 6, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 23, 12, 99.0f, "pdxA.tableA=0 osc1.coarse=196 penA.rate=3.3 out.master=7.5 revA.decay=3.1", 0x9ea21369ec19779full,
      "souA.5>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 penA.1>envA.0 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 penA.2>envA.1 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 136, "Ebbermoor", 4, 1, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 23, 12, 108.0f, "pdxA.tableA=0 osc1.coarse=196 penA.rate=3.6 out.master=7.5 revA.decay=3.1", 0xf7b8edc2a930e28aull,
      "souA.5>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 penA.1>envA.0 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 penA.2>envA.1 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 137, "Ebbermoor", 1, 4, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11", 21, 12, 117.0f, "pdxA.tableA=3 osc1.coarse=196 penA.rate=3.9 out.master=7.5 revA.decay=6", 0x3f22a4ea7623d0e3ull,
      "souA.3>mmA.0 souA.4>mmA.2 mmA.0>pdxA.0 mmA.0>osc1.0 mmA.1>pdxA.1 mmA.1>osc1.1 penA.1>souA.2 pdxA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>out.0 lpgA.0>dlyA.0 lpgA.0>revA.0 osc1.0>lpgA.1 envA.1>lpgA.5 lpgA.1>out.1 lpgA.1>dlyA.1 lpgA.1>revA.1 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 138, "Kettlemarsh", 8, 5, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 96.0f, "atlA.model=24 atlB.model=33 pdxA.tableA=0 seqA.steps=16 seqB.steps=7 penA.rate=6.4 out.master=9 revA.decay=2.4", 0x767c9822a3189f8bull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 139, "Kettlemarsh", 5, 0, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 103.0f, "atlA.model=40 atlB.model=33 pdxA.tableA=1 seqA.steps=8 seqB.steps=5 penA.rate=6.86667 out.master=9 revA.decay=2.4", 0x90f5f7d4add99adeull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 140, "Kettlemarsh", 0, 3, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 110.0f, "atlA.model=38 atlB.model=33 pdxA.tableA=2 seqA.steps=16 seqB.steps=7 penA.rate=7.33333 out.master=9 revA.decay=2.4", 0x5c89e74cc353b5beull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.3>atlB.5 penA.3>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 141, "Kettlemarsh", 3, 6, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 117.0f, "atlA.model=37 atlB.model=33 pdxA.tableA=0 seqA.steps=16 seqB.steps=7 penA.rate=7.8 out.master=9 revA.decay=5.2", 0xea2b873cd2925d6dull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 142, "Kettlemarsh", 9, 4, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 124.0f, "atlA.model=28 atlB.model=33 pdxA.tableA=1 seqA.steps=16 seqB.steps=7 penA.rate=8.26667 out.master=9 revA.decay=2.4", 0xf00614a2e12810f8ull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.4>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
    { 143, "Kettlemarsh", 6, 1, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13", 34, 18, 131.0f, "atlA.model=17 atlB.model=33 pdxA.tableA=2 seqA.steps=16 seqB.steps=7 penA.rate=8.73333 out.master=9 revA.decay=2.4", 0x201019bb3275629cull,
      "atlA.0>lpgA.0 envA.0>lpgA.4 lpgA.0>casA.0 envA.0>casA.2 casA.0>out.0 casA.0>dlyA.0 casA.0>revA.0 pdxA.0>lpgA.1 envA.1>lpgA.5 lpgA.1>casA.1 envA.1>casA.3 casA.1>out.1 casA.1>dlyA.1 casA.1>revA.1 atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3" },
};
// clang-format on

TEST (FactoryRowTable, EveryRowLoadsAsPinned)
{
    // Ties the table's length to the fixed bound of the loop below. ASSERT ends the test at once,
    // so the loop can never index past rowTable. A table entry added or removed without raising
    // both counts stops the test here, with a clear size message.
    ASSERT_EQ (std::size (rowTable), 144u);
    // One processor serves all 144 loads in index order, so each loadFactoryPatch must clear what
    // the previous row installed. Otherwise the cabinet and cable-count checks would see
    // leftovers. For example, row 16 with 23 cables loads straight after row 15's starter rack of
    // 10. Row 32, with 13 cables, loads straight after row 31's 29.
    TulvexProcessor processor;

    // Walks the indexes in ascending order, which is also the order in which the shared processor
    // sees the loads. Reordering or filtering the loop changes which row each load replaces, and
    // so what a leftover from the previous load would look like.
    for (int i = 0; i < 144; ++i)
    {
        // A reference into the const table, so the expectations cannot be altered by the checks
        // that read them.
        const auto& expected = rowTable[i];
        // ASSERT rather than EXPECT: after a mismatched index, every later comparison in the
        // iteration would read the wrong expectation. The test therefore ends at the first
        // misplaced entry.
        ASSERT_EQ (expected.index, i);
        // factoryRow(i) supplies the stored row without going through the processor. The checks up
        // to the digest therefore compare the factory data itself, apart from whatever the engine
        // later makes of it.
        const auto& patch = factoryRow (i);
        // Adds the row index and name to every failure reported in this iteration, since the
        // EXPECT lines below carry no index of their own. The trace ends with the loop body, so it
        // never labels the next row's failures.
        SCOPED_TRACE ("row " + std::to_string (i) + " " + patch.name.toStdString());

        // category and the two look fields that follow are checked only on the patch, never after
        // the load.
        EXPECT_EQ (patch.category, expected.category);
        // theme appears in neither the key text nor the cabinet string, so this is where a changed
        // look shows up by name.
        EXPECT_EQ (patch.theme, expected.theme);
        // cableway is likewise compared only here, as an exact int.
        EXPECT_EQ (patch.cableway, expected.cableway);
        // Covers every row, including the 0 of starter-rack rows. This differs from the engine
        // check at the end of the loop body, which skips 0.
        EXPECT_EQ (patch.rackSize, expected.rackSize);
        // Tolerates a difference of a few units in the last place, so a stored 112.0f passes while
        // 112.01f does not.
        EXPECT_FLOAT_EQ (patch.tempo, expected.tempo);
        // Compared as whole text: one wrong digit, one missing id or a reordered pair fails the
        // line. On failure both strings are printed, which shows the differing key directly.
        EXPECT_EQ (keyParamText (patch, keyParamIds (i)), expected.keyValues);
        // Rows over a starter rack must yield an empty list. Any own cable added to such a row, or
        // any change to a listed cable's ports or position, shows up as a text difference.
        EXPECT_EQ (cableListText (patch), expected.cables);
        // The streamed message is printed only on failure. This check catches changes that the
        // other columns do not spell out, such as a parameter outside the key ids.
        EXPECT_EQ (factoryDigest (patch), expected.digest) << "a factory value, cable or placement changed";

        // Loads by index into the shared processor. Everything after this line reads engine state,
        // not the patch.
        processor.loadFactoryPatch (i);
        // cabinetModules renders what the processor's CABINET holds. Starter loads come out as
        // bare names and sized racks as name@slot. A changed placement in a sized row therefore
        // fails here even if its digest were updated to match.
        EXPECT_EQ (cabinetModules (processor), expected.cabinet);
        // Counts the cables in the engine graph after the load. For rackSize 0 rows this is the
        // starter cabling; otherwise it is the row's own cables, e.g. 34 for rows 138 to 143. A
        // load that left the previous row's cables in place would raise this count.
        EXPECT_EQ (processor.graph.getCables().size(), expected.engineCables);
        // The table pins no engine rack size for rows over a starter rack (rackSize 0). The
        // processor's size is therefore checked only for rows that give one, which is 12 or 18.
        if (expected.rackSize > 0)
        {
            // After a sized load the processor must report that row's own size. For example, row
            // 17 must report 18 straight after row 16 set 12, so a size kept from the previous
            // load fails.
            EXPECT_EQ (processor.getRackSize(), expected.rackSize);
        }
    }
}

// The digest sees an edit of one value, such as keyboard voice 4's transpose an octave away from
// its "two octaves down".
TEST (FactoryRowTable, DigestSeesASingleChangedValue)
{
    // auto drops the reference, so edited is a separate copy of row 4. The later factoryRow(4)
    // call still gives the unedited row to compare with.
    auto edited = factoryRow (4);
    // Confirms the starting value, the -24 that row 4's pinned key text also shows. The write
    // below is therefore a real change of 12 rather than a write of the same value.
    ASSERT_EQ (factoryParamValue (edited, "osc1.transpose", 0), -24.0f);
    // Changes only this one parameter. Every cable, placement, rack size and tempo stays as in the
    // factory row.
    edited.setParam ("osc1.transpose", -12);
    // Both digests are computed the same way from rows that differ in one value only, so the
    // inequality shows that this value reaches the digest.
    EXPECT_NE (factoryDigest (edited), factoryDigest (factoryRow (4)));

    // A second copy, of row 16, whose pinned list begins with atlA.0>lpgA.0 and envA.0>lpgA.4.
    auto recabled = factoryRow (16);
    // The swap keeps the same set of cables and the same count, so only their order differs. The
    // main test's engineCables check would not see this.
    std::swap (recabled.cables[0], recabled.cables[1]);
    // The digest must depend on cable order, not just on which cables exist.
    EXPECT_NE (factoryDigest (recabled), factoryDigest (factoryRow (16)));
}

} // namespace
} // namespace tulvex::test
