#pragma once

#include <cstddef>

// ODE's memory, routed through the engine so that a world step ODE fails inside costs nothing that
// is not given back.
//
// A failed step unwinds out of ODE (see OdeFailure.h) and leaves behind what it was using: the
// threading object with the step's jobs still queued (its destructor would fail on them) and the
// working memory the step had taken out of the world's pool. None of that can be handed back
// through ODE. Every block ODE allocates while it steps, or while the world gets its threading
// object, is therefore tagged with the current generation of the stepping machinery; after a failure
// the world is given new machinery and every block of the old generation still held is freed
// directly, without running anything of ODE's on it.
namespace ode_memory {

// Makes ODE allocate through the engine's functions; once per process, before ODE allocates
// anything (later calls do nothing). Blocks made earlier through malloc are freed as usual.
void Install();

// Bytes ODE holds now, counted since Install (blocks made before it and freed after count
// negative).
long long LiveBytes();
// Blocks of the stepping machinery held now (all generations).
std::size_t MachineryBlocks();

// While it lives, every block ODE allocates belongs to the current generation of machinery.
class CMachineryScope
{
public:
    CMachineryScope();
    ~CMachineryScope();
    CMachineryScope(const CMachineryScope&) = delete;
    CMachineryScope& operator=(const CMachineryScope&) = delete;
};

// Starts a new generation: blocks allocated from now on belong to it; returns the old one's number.
unsigned NewGeneration();
// Frees every block of generation and earlier that ODE still holds; the bytes freed.
std::size_t FreeGenerationsUpTo(unsigned generation);

} // namespace ode_memory
