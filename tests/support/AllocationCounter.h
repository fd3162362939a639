#pragma once

#include <cstdint>

namespace tulvex::test
{

// Counts heap allocations and frees made on the calling thread while an instance is alive. The
// test executable replaces the global operator new and delete (every overload) and, where no
// sanitizer owns the allocator, malloc, calloc, realloc and free too, so JUCE's HeapBlock and
// MidiBuffer growth are caught as well as new. Other threads are never counted.
//
// Nothing the counter does allocates; instances do not nest.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int64_t allocations() const noexcept;   // new, malloc, calloc and realloc calls
    int64_t deallocations() const noexcept; // delete and free of a non-null pointer

    // Whether the C allocation functions are counted in this build (off under sanitizers).
    static bool countsMalloc() noexcept;
};

} // namespace tulvex::test
