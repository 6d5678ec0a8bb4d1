#pragma once
// Work areas. Every layer keeps one table of the blocks it needs: the step of
// the start-up order at which each is reserved, its size in the storage
// figure, and how it is reserved and given back. The reservation, the release
// and the size of a block are so written once, beside the layer that uses it;
// the session walks the steps in order and asks each layer for its blocks of
// that step.
//
// Every block is asked for with a non-throwing request, so that memory that
// cannot be had is a result, not an exception. A release is safe after a
// partial reservation: an empty block is left alone.
//
// Header only: the engine sees this header and nothing else of the layer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KOVRAMEL_WORK_AREA_FENCES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRAMEL_WORK_AREA_FENCES 1
#endif
#endif
#ifdef KOVRAMEL_WORK_AREA_FENCES
#include <sanitizer/asan_interface.h>
#endif

#include "support/types.h"

// The steps of the start-up order: the two LP tableaux first, then the
// numbered blocks of the memory table, then the engine's own areas beyond the
// table. The "REQUIRED" figure counts the tableaux and the table.
constexpr int WORK_STEP_TABLEAUX = 0;
constexpr int WORK_STEP_FIRST_BLOCK = 1;
constexpr int WORK_STEP_LAST_BLOCK = 20;
constexpr int WORK_STEP_BEYOND_TABLE = 21;
constexpr bool work_step_counted(int step) { return step <= WORK_STEP_LAST_BLOCK; }

// Every request passes through here: a test may refuse the Nth one, and the
// bytes asked for are added up, so that a test can hold each table's sizes to
// what its blocks really take.
struct WorkAreaTrace {
    int failure_at = 0;  // 0: no request is refused
    int requests = 0;
    std::size_t bytes = 0;
};
inline WorkAreaTrace g_work_area_trace;

inline bool work_request_refused()
{
    WorkAreaTrace& trace = g_work_area_trace;
    return trace.failure_at > 0 && ++trace.requests == trace.failure_at;
}

// count elements, each set to its value-initialised state.
template <class T> bool reserve_work_block(T*& block, std::size_t count)
{
    if (work_request_refused()) return false;
    block = new (std::nothrow) T[count]();
    if (block != nullptr) g_work_area_trace.bytes += count * sizeof(T);
    return block != nullptr;
}

template <class T> void release_work_block(T*& block)
{
    delete[] block;
    block = nullptr;
}

// A zeroed block of Reals whose start is a multiple of `alignment` bytes.
inline Real* reserve_aligned_work_block(std::size_t bytes, std::size_t alignment)
{
    if (work_request_refused()) return nullptr;
    void* p = ::operator new (bytes, std::align_val_t{alignment}, std::nothrow);
    if (p == nullptr) return nullptr;
    std::memset(p, 0, bytes);
    g_work_area_trace.bytes += bytes;
    return static_cast<Real*>(p);
}

inline void release_aligned_work_block(Real*& block, std::size_t alignment)
{
    if (block != nullptr) ::operator delete (block, std::align_val_t{alignment});
    block = nullptr;
}

// A block of `bytes` that reads as zero, its start a multiple of `alignment`
// (a power of two). It comes from calloc, which takes a large block as fresh
// pages from the system and leaves them untouched: each page is supplied when
// it is first used, so that a small task costs only the pages it uses. The
// block's own start is kept just before the aligned one, for the release.
// The trace counts `counted` bytes of it (all of them unless told).
inline void* reserve_zeroed_work_block(std::size_t bytes, std::size_t alignment,
                                       std::size_t counted = SIZE_MAX)
{
    if (work_request_refused()) return nullptr;
    const std::size_t lead = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    void* raw = std::calloc(1, bytes + lead + sizeof(void*));
    if (raw == nullptr) return nullptr;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    const std::uintptr_t start = (first + alignment - 1) / alignment * alignment;
    void* block = reinterpret_cast<void*>(start);
    std::memcpy(static_cast<char*>(block) - sizeof(void*), &raw, sizeof raw);
    g_work_area_trace.bytes += counted == SIZE_MAX ? bytes : counted;
    return block;
}

// Gives back a block of reserve_zeroed_work_block; nullptr is left alone.
inline void release_zeroed_work_block(void* block, std::size_t bytes)
{
    if (block == nullptr) return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof raw);
#ifdef KOVRAMEL_WORK_AREA_FENCES
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)bytes;
#endif
    std::free(raw);
}

// Bytes left unused after each part of a zeroed block in a sanitizer build,
// and their marking there as out of bounds until the block is given back, so
// that an overrun of a part is reported; 0 bytes and no marking otherwise.
#ifdef KOVRAMEL_WORK_AREA_FENCES
constexpr std::size_t WORK_FENCE_BYTES = 64;
inline void fence_work_range(void* at, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(at, bytes); }
#else
constexpr std::size_t WORK_FENCE_BYTES = 0;
inline void fence_work_range(void*, std::size_t) {}
#endif

// A text that may reach the full length (or `length` bytes) keeps a buffer
// of that size. A probe with a non-throwing request comes first, so that the
// reservation itself reuses the block just freed instead of failing with an
// exception.
inline bool reserve_work_text(std::string& text, std::size_t length = MAX_TEXT_LENGTH)
{
    if (work_request_refused()) return false;
    void* probe = ::operator new(length + 1, std::nothrow);
    if (probe == nullptr) return false;
    ::operator delete(probe);
    text.reserve(length);
    g_work_area_trace.bytes += text.capacity() + 1;
    return true;
}

inline void release_work_text(std::string& text) { std::string().swap(text); }

// count texts, each with its full-length buffer.
inline bool reserve_work_texts(std::string*& texts, std::size_t count)
{
    if (!reserve_work_block(texts, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!reserve_work_text(texts[i])) return false;
    }
    return true;
}

// The sizes the tables count: a block of count elements, and a text array
// of count texts that may reach the full length (a short text is only the
// string itself).
template <class T> constexpr std::size_t work_block_bytes(std::size_t count)
{
    return count * sizeof(T);
}
constexpr std::size_t WORK_TEXT_BYTES = MAX_TEXT_LENGTH + 1;
constexpr std::size_t work_texts_bytes(std::size_t count)
{
    return count * (sizeof(std::string) + WORK_TEXT_BYTES);
}

// One block of a layer's table, over the layer's record of pointers.
template <class Owner> struct WorkArea {
    int step;
    std::size_t bytes;
    bool (*reserve)(Owner&);
    void (*release)(Owner&);
};

// The blocks of `step`, in the table's order; false at the first refusal
// (what was reserved stays bound, for the release).
template <class Owner, std::size_t N>
bool reserve_work_step(const WorkArea<Owner> (&table)[N], int step, Owner& owner)
{
    for (const WorkArea<Owner>& area : table) {
        if (area.step == step && !area.reserve(owner)) return false;
    }
    return true;
}

// The blocks of `step`, in the reverse order.
template <class Owner, std::size_t N>
void release_work_step(const WorkArea<Owner> (&table)[N], int step, Owner& owner)
{
    for (std::size_t i = N; i-- > 0;) {
        if (table[i].step == step) table[i].release(owner);
    }
}

template <class Owner, std::size_t N>
constexpr std::size_t work_step_bytes(const WorkArea<Owner> (&table)[N], int step)
{
    std::size_t bytes = 0;
    for (const WorkArea<Owner>& area : table) {
        if (area.step == step) bytes += area.bytes;
    }
    return bytes;
}
