// The registry of module types: one row per type, in pool order. A new type adds its row here,
// its place in the host's parameter order to LayoutPosition, and its tables to ModuleIndices and
// ModulePointers.

#include "engine/RegistryRows.h"
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Cascade.h"
#include "modules/Conflux.h"
#include "modules/ContactPlate.h"
#include "modules/Doppler.h"
#include "modules/FlightComputer.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/NewSoundRows.h"
#include "modules/Orbit.h"
#include "modules/Paradox.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"

namespace tulvex
{

namespace
{
// The host's parameter order, pass by pass: the main pass type by type, the sequencers'
// gate lengths, their step-play switches, then the newer sound sources. Saved states and
// host automation depend on it: append, never reorder.
enum LayoutPosition : int
{
    // Values count up from 0 in declaration order and are the LayoutPass positions the rows below
    // use. Passes are laid out by ascending position, so this order, not the registry's row order,
    // decides where a type's parameters sit: the Pulsar row comes after Prism in the pool, yet
    // penMain puts its parameters fifth.
    oscMain,
    envMain,
    lpgMain,
    dlyMain,
    penMain,
    mmMain,
    prgMain,
    revMain,
    kbdMain,
    mixMain,
    twsMain,
    shfMain,
    loopMain,
    rtrMain,
    fltMain,
    rotMain,
    spcMain,
    souMain,
    seqMain,
    outMain,
    // Only the Flight Path and Orbit layouts use seqGates through rotPlays. After outMain the host
    // order therefore holds their gate lengths, then their step-play switches, Flight Path before
    // Orbit each time.
    seqGates,
    rotGates,
    seqPlays,
    rotPlays,
    // Each of the last three positions holds one type's only pass. Atlas and Paradox list
    // newSoundSharedRows before their own rows in one group, so each instance's shared rows come
    // before its type rows.
    atlMain,
    pdxMain,
    casMain
};

// Builds the rows once for poolTypes. Each brace row fills ModuleTypeInfo in field order: type
// key, module name, instance count, key form, rack width, factory, slots and layout.
std::vector<ModuleTypeInfo> makeRegistry()
{
    using namespace registry;
    using Ix = ModuleIndices;
    using Px = ModulePointers;
    // Short names for the row table. Passing `none` to slots leaves that side out: the midi and
    // out rows get no ModuleIndices entry, and Atlas, Paradox and Cascade get no typed pointer.
    constexpr auto afterLetter = ChannelTag::afterLetter;
    constexpr auto letter = KeyForm::letter;
    constexpr std::nullptr_t none = nullptr;

    // The sequencers' gate lengths and step switches come after every type's main pass.
    const auto letters = lettersOf (FlightPath::channelLetters);
    // A Flight Path's parameters come in three passes at different positions, each run once per
    // channel letter with the same letters. The single gate row goes through oneRow so it can
    // stand where a table is expected.
    const std::vector<LayoutPass> flightPathLayout {
        { seqMain, { perChannel (&FlightPath::channelRows, afterLetter, letters) } },
        { seqGates, { perChannel (&oneRow<&FlightPath::gateRow>, afterLetter, letters) } },
        { seqPlays, { perChannel (&FlightPath::playRows, afterLetter, letters) } },
    };
    // Orbit splits its parameters over the same three kinds of pass, but without channels: each
    // pass runs its rows once per instance.
    const std::vector<LayoutPass> orbitLayout {
        { rotMain, { rows ({ &Orbit::parameterRows }) } },
        { rotGates, { rows ({ &oneRow<&Orbit::gateRow> }) } },
        { rotPlays, { rows ({ &Orbit::playRows }) } },
    };

    // Row order is pool order. A module's pool index is the instance counts of all earlier rows
    // plus its own instance index, so the first env instance is 1 + 24 = 25, and inserting or
    // moving a row shifts every later index. The counts here sum to 446, the poolSize constant.
    // The midi row has an empty layout, so it adds no parameters.
    return {
        { "midi", "", 1, KeyForm::single, 1, &make<Translator>, slots<none, &Px::translator>(), {} },
        { "osc", "Waveform Reactor", 24, KeyForm::number, 1, &make<WaveformReactor>, slots<&Ix::osc, &Px::osc>(),
          at (oscMain, { rows ({ &WaveformReactor::parameterRows }) }) },
        { "env", "Thruster Array", 24, letter, 1, &make<ThrusterArray>, slots<&Ix::env, &Px::env>(),
          at (envMain,
              { perChannel (&ThrusterArray::channelRows, afterLetter, numbered (ThrusterArray::numChannels)) }) },
        { "lpg", "Iris Gate", 24, letter, 1, &make<IrisGate>, slots<&Ix::lpg, &Px::lpg>(),
          at (lpgMain, { perChannel (&IrisGate::channelRows, afterLetter, numbered (IrisGate::numChannels)) }) },
        { "dly", "Time Rift", 24, letter, 1, &make<TimeRift>, slots<&Ix::dly, &Px::dly>(),
          at (dlyMain, { rows ({ &TimeRift::parameterRows }) }) },
        { "rev", "Void Chamber", 24, letter, 1, &make<VoidChamber>, slots<&Ix::rev, &Px::rev>(),
          at (revMain, { rows ({ &VoidChamber::parameterRows }) }) },
        { "sou", "Uncertainty Drive", 24, letter, 1, &make<UncertaintyDrive>, slots<&Ix::sou, &Px::sou>(),
          at (souMain, { rows ({ &UncertaintyDrive::parameterRows }) }) },
        { "seq", "Flight Path", 12, KeyForm::bareThenNumber, 2, &make<FlightPath>, slots<&Ix::seq, &Px::seq>(),
          flightPathLayout },
        { "kbd", "Contact Plate", 12, KeyForm::bareThenNumber, 2, &make<ContactPlate>, slots<&Ix::kbd, &Px::kbd>(),
          at (kbdMain, { rows ({ &ContactPlate::parameterRows }) }) },
        { "mix", "Conflux", 24, letter, 1, &make<Conflux>, slots<&Ix::mix, &Px::mix>(),
          at (mixMain, { perChannel (&Conflux::channelRows, ChannelTag::beforeWord, numbered (Conflux::numChannels)),
                         rows ({ &Conflux::instanceRows }) }) },
        { "rtr", "Vector Field", 12, letter, 2, &make<VectorField>, slots<&Ix::rtr, &Px::rtr>(),
          at (rtrMain, { perChannel (&VectorField::channelRows, ChannelTag::afterBlank,
                                     numbered (VectorField::numChannels), &VectorField::defaultFor) }) },
        { "loop", "Memory Core", 12, letter, 2, &make<MemoryCore>, slots<&Ix::loop, &Px::loop>(),
          at (loopMain, { rows ({ &MemoryCore::parameterRows }) }) },
        { "tws", "Warp Core", 24, letter, 1, &make<WarpCore>, slots<&Ix::tws, &Px::tws>(),
          at (twsMain, { rows ({ &WarpCore::parameterRows }) }) },
        { "shf", "Doppler", 24, letter, 1, &make<Doppler>, slots<&Ix::shf, &Px::shf>(),
          at (shfMain, { rows ({ &Doppler::parameterRows }) }) },
        { "flt", "Prism", 24, letter, 1, &make<Prism>, slots<&Ix::flt, &Px::flt>(),
          at (fltMain, { perChannel (&Prism::channelRows, afterLetter, numbered (Prism::numChannels)) }) },
        { "pen", "Pulsar", 24, letter, 1, &make<Pulsar>, slots<&Ix::pen, &Px::pen>(),
          at (penMain, { rows ({ &Pulsar::parameterRows }) }) },
        { "mm", "Bulkhead", 24, letter, 1, &make<Bulkhead>, slots<&Ix::mm, &Px::mm>(),
          at (mmMain, { perChannel (&Bulkhead::channelRows, afterLetter, numbered (Bulkhead::numChannels)) }) },
        { "prg", "Flight Computer", 24, letter, 1, &make<FlightComputer>, slots<&Ix::prg, &Px::prg>(),
          at (prgMain, { rows ({ &FlightComputer::parameterRows }) }) },
        { "rot", "Orbit", 12, letter, 2, &make<Orbit>, slots<&Ix::rot, &Px::rot>(), orbitLayout },
        { "spc", "Spectra", 12, letter, 2, &make<Spectra>, slots<&Ix::spc, &Px::spc>(),
          at (spcMain, { rows ({ &Spectra::parameterRows }) }) },
        { "out", "Bridge", 1, KeyForm::single, 1, &make<Bridge>, slots<none, &Px::bridge>(),
          at (outMain, { perChannel (&Bridge::channelRows, ChannelTag::afterSuffix, numbered (Bridge::numChannels),
                                     &Bridge::defaultFor),
                         rows ({ &Bridge::instanceRows }) }) },
        { "atl", "Atlas", 24, letter, 1, &make<Atlas>, slots<&Ix::atl, none>(),
          at (atlMain, { rows ({ &newSoundSharedRows, &Atlas::parameterRows }) }) },
        { "pdx", "Paradox", 12, letter, 2, &make<Paradox>, slots<&Ix::pdx, none>(),
          at (pdxMain, { rows ({ &newSoundSharedRows, &Paradox::parameterRows }) }) },
        { "cas", "Cascade", 24, letter, 1, &make<Cascade>, slots<&Ix::cas, none>(),
          at (casMain, { perChannel (&Cascade::channelRows, afterLetter, numbered (Cascade::numChannels)) }) },
    };
}
} // namespace

// The function-local static is built on the first call, and the language makes that happen once
// even if several threads call together. After that the vector is only read, so the references and
// row pointers handed out, findPoolType's included, stay valid for the program's life.
const std::vector<ModuleTypeInfo>& poolTypes()
{
    static const std::vector<ModuleTypeInfo> types = makeRegistry();
    return types;
}

} // namespace tulvex
