#pragma once

#include <array>
#include <cstdint>

namespace tulvex
{
class Atlas;
class Bridge;
class Bulkhead;
class Cascade;
class Conflux;
class ContactPlate;
class Doppler;
class FlightComputer;
class FlightPath;
class IrisGate;
class MemoryCore;
class Orbit;
class Paradox;
class Prism;
class Pulsar;
class Spectra;
class ThrusterArray;
class TimeRift;
class Translator;
class UncertaintyDrive;
class VectorField;
class VoidChamber;
class WarpCore;
class WaveformReactor;
class ModuleGraph;
struct ModuleContext;

template <typename T>
using Bank24 = std::array<T, 24>;
template <typename T>
using Bank12 = std::array<T, 12>;

// Pool index of every instance, per type in instance order. Fixed after construction.
struct ModuleIndices
{
    Bank24<int32_t> osc {}, env {}, lpg {}, dly {}, rev {}, sou {}, mix {}, tws {}, shf {}, flt {}, pen {}, mm {},
        prg {}, atl {}, cas {};
    Bank12<int32_t> seq {}, kbd {}, rtr {}, loop {}, rot {}, spc {}, pdx {};
};

// Typed, non-owning pointers to the pooled modules (the graph owns them). Atlas, Paradox and
// Cascade are reached only through the graph. Valid for the processor's life.
struct ModulePointers
{
    Translator* translator = nullptr;
    Bank24<WaveformReactor*> osc {};
    Bank24<ThrusterArray*> env {};
    Bank24<IrisGate*> lpg {};
    Bank24<TimeRift*> dly {};
    Bank24<VoidChamber*> rev {};
    Bank24<UncertaintyDrive*> sou {};
    Bank12<FlightPath*> seq {};
    Bank12<ContactPlate*> kbd {};
    Bank24<Conflux*> mix {};
    Bank12<VectorField*> rtr {};
    Bank12<MemoryCore*> loop {};
    Bank24<WarpCore*> tws {};
    Bank24<Doppler*> shf {};
    Bank24<Prism*> flt {};
    Bank24<Pulsar*> pen {};
    Bank24<Bulkhead*> mm {};
    Bank24<FlightComputer*> prg {};
    Bank12<Orbit*> rot {};
    Bank12<Spectra*> spc {};
    Bridge* bridge = nullptr;
};

// Creates every instance of every registry type, in pool order, adds it to an empty graph and
// records its pool index and pointer. Message thread, once per processor.
void fillModulePool (ModuleGraph& graph, const ModuleContext& context, ModuleIndices& indices,
                     ModulePointers& pointers);

} // namespace tulvex
