/*
 * Counts heap allocations and non-null frees on the calling thread while an AllocationCounter is
 * alive, by replacing every global operator new and delete. All of those overloads funnel into
 * allocateOrNull, allocateAlignedOrNull and release, which bump thread-local tallies only while
 * the counting flag is set and then call the raw helpers. On glibc builds without a sanitizer,
 * malloc, calloc, realloc and free are replaced as well and forward to glibc's __libc_ entry
 * points; elsewhere the raw helpers use the standard C allocator. The counter's constructor zeroes
 * the tallies before enabling counting, and its destructor disables it.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Sanitizers bring their own malloc; replacing it under them would bypass their checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TULVEX_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature. Without one, the macro stays undefined and the
// glibc check below decides.
#define TULVEX_COUNT_MALLOC 0
#endif
#endif
#if ! defined(TULVEX_COUNT_MALLOC)
#if defined(__GLIBC__)
#define TULVEX_COUNT_MALLOC 1
#else
#define TULVEX_COUNT_MALLOC 0
#endif
#endif

namespace
{
// Plain thread-locals with constant initialisers: reading them never allocates, even from inside
// malloc.
thread_local bool counting = false;
thread_local int64_t allocationCount = 0;
thread_local int64_t deallocationCount = 0;

inline void noteAllocation() noexcept
{
    // The flag is false outside a counter's lifetime, so allocations made during test setup or
    // teardown are never tallied.
    if (counting)
        ++allocationCount;
}

inline void noteDeallocation (void* p) noexcept
{
    // Freeing null does nothing and is not tallied, so deallocations() only reflects real
    // releases.
    if (counting && p != nullptr)
        ++deallocationCount;
}
} // namespace

#if TULVEX_COUNT_MALLOC
// glibc's own entry points, so the replacements below can forward to the real allocator.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size) noexcept
{
    // Every realloc call counts as one allocation, whether p is null and whatever the size, even
    // when it shrinks or frees the block.
    noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p) noexcept
{
    noteDeallocation (p);
    __libc_free (p);
}

namespace
{
inline void* rawAllocate (size_t size) noexcept
{
    // This calls __libc_malloc directly rather than the replaced malloc, so a counted new is not
    // counted a second time. A zero size becomes 1 so a zero-byte new still returns a usable
    // non-null pointer.
    return __libc_malloc (size == 0 ? 1 : size);
}
inline void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}
inline void rawFree (void* p) noexcept
{
    __libc_free (p);
}
} // namespace
#else
namespace
{
inline void* rawAllocate (size_t size) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
inline void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    // aligned_alloc wants a size that is a multiple of the alignment.
    const auto rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    // The size has been rounded up to a multiple of the alignment, for example size 10 with
    // alignment 16 gives (10 + 15) / 16 * 16 = 16.
    return std::aligned_alloc (alignment, rounded);
}
inline void rawFree (void* p) noexcept
{
    std::free (p);
}
} // namespace
#endif

namespace
{
void* allocateOrNull (size_t size) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

void* allocateAlignedOrNull (size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<size_t> (alignment));
}

// The allocation has already been counted by the time null is seen, so a failed new still adds one
// to allocations().
void* allocateOrThrow (size_t size)
{
    if (auto* p = allocateOrNull (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAlignedOrNull (size, alignment))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    noteDeallocation (p);
    rawFree (p);
}
} // namespace

// Every replaceable global allocation function of C++17.
void* operator new (size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size);
}
void* operator new (size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new[] (size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, alignment);
}
void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, alignment);
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
// Size and alignment arguments are ignored. Every delete form ends in release, because rawFree
// also frees memory from memalign and aligned_alloc.
void operator delete (void* p, size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

namespace tulvex::test
{

AllocationCounter::AllocationCounter() noexcept
{
    // The tallies are reset before counting starts, so the counts cover only this instance's
    // lifetime. A second live instance would reset them, and either instance's destructor stops
    // counting for both.
    allocationCount = 0;
    deallocationCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

int64_t AllocationCounter::allocations() const noexcept
{
    return allocationCount;
}

int64_t AllocationCounter::deallocations() const noexcept
{
    return deallocationCount;
}

bool AllocationCounter::countsMalloc() noexcept
{
    // Tests can check this before expecting C allocation calls, such as HeapBlock growth, to
    // appear in the counts.
    return TULVEX_COUNT_MALLOC != 0;
}

} // namespace tulvex::test
