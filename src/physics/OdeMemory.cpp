/*
 * Supplies ODE's allocation functions, counts the bytes it holds and tags the blocks it allocates
 * while a CMachineryScope lives. After a failed step, NewGeneration gives the number to pass to
 * FreeGenerationsUpTo, which releases the tagged blocks left behind.
 */
#include "physics/OdeMemory.h"

#include <ode/ode.h>

#include <cstdlib>
#include <unordered_map>

namespace ode_memory {
namespace {

struct SBlock
{
    std::size_t size;
    unsigned generation;
};

// One thread runs ODE (see CPhysicsWorld), so no lock.
struct SState
{
    bool installed = false;
    // A depth, not a flag, so that nested scopes keep tagging until the outermost one ends.
    int tagging = 0;
    unsigned generation = 1;
    long long liveBytes = 0;
    // Touched only from ODE's allocation functions, which the map itself never calls.
    std::unordered_map<void*, SBlock> machinery;
};

SState& State()
{
    // Never destroyed: ODE may free blocks after static destructors have run.
    static SState* state = new SState;
    return *state;
}

void* Allocate(dsizeint size)
{
    SState& s = State();
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested; liveBytes still counts 0.
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr)
        return nullptr;
    s.liveBytes += (long long)size;
    if (s.tagging > 0)
        s.machinery[block] = {size, s.generation};
    return block;
}

void* Reallocate(void* block, dsizeint oldSize, dsizeint newSize)
{
    SState& s = State();
    const auto found = s.machinery.find(block);
    const bool tagged = found != s.machinery.end() || s.tagging > 0;
    // A tagged block keeps its generation when resized, even outside a scope; an untagged one
    // resized within a scope joins the current generation.
    const unsigned generation = found != s.machinery.end() ? found->second.generation : s.generation;
    void* moved = std::realloc(block, newSize > 0 ? newSize : 1);
    // A failed realloc leaves the old block valid, so its tag and the byte count stay untouched.
    if (moved == nullptr)
        return nullptr;
    if (found != s.machinery.end())
        s.machinery.erase(found);
    // Growing from 100 to 160 bytes adds 60.
    s.liveBytes += (long long)newSize - (long long)oldSize;
    if (tagged)
        s.machinery[moved] = {newSize, generation};
    return moved;
}

void Free(void* block, dsizeint size)
{
    if (block == nullptr)
        return;
    SState& s = State();
    s.liveBytes -= (long long)size;
    s.machinery.erase(block);
    std::free(block);
}

} // namespace

void Install()
{
    SState& s = State();
    if (s.installed)
        return;
    s.installed = true;
    dSetAllocHandler(&Allocate);
    dSetReallocHandler(&Reallocate);
    dSetFreeHandler(&Free);
}

long long LiveBytes()
{
    return State().liveBytes;
}

std::size_t MachineryBlocks()
{
    return State().machinery.size();
}

CMachineryScope::CMachineryScope()
{
    ++State().tagging;
}

CMachineryScope::~CMachineryScope()
{
    --State().tagging;
}

unsigned NewGeneration()
{
    // The first call returns 1 and later blocks are tagged 2, so FreeGenerationsUpTo(1) spares
    // them.
    return State().generation++;
}

std::size_t FreeGenerationsUpTo(unsigned generation)
{
    SState& s = State();
    std::size_t freed = 0;
    for (auto it = s.machinery.begin(); it != s.machinery.end();) {
        if (it->second.generation > generation) {
            ++it;
            continue;
        }
        freed += it->second.size;
        // Freed directly, because Free would erase the entry this loop stands on; the bytes are
        // subtracted together afterwards.
        std::free(it->first);
        it = s.machinery.erase(it);
    }
    s.liveBytes -= (long long)freed;
    return freed;
}

} // namespace ode_memory
