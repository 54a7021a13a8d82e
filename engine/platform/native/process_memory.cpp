// The desktop (glibc): the allocator's thresholds, and huge pages asked for over the heap.
#include "engine/platform/process_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine {

namespace {
#if defined(__GLIBC__)
constexpr int HEAP_STEP = 64 << 20;          // bytes the heap grows by at a time (address space, not memory)
constexpr int OWN_MAPPING_FROM = 16 << 20;   // blocks this big or bigger still get their own mapping
constexpr int KEEP_FREED = 128 << 20;        // free memory at the heap's top kept rather than given back
constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
#endif
bool g_prepared = false;
}  // namespace

void prepare_process_heap() {
    if (g_prepared) return;
    g_prepared = true;
#if defined(__GLIBC__)
    // Pictures and surfaces from the heap, not each from its own mapping.
    mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_FROM);
    mallopt(M_TRIM_THRESHOLD, KEEP_FREED);
    mallopt(M_TOP_PAD, HEAP_STEP);
    // One allocation grows the heap by a whole step now; the system is asked to back that
    // range with huge pages where it does so on request (transparent huge pages in "madvise"
    // mode), which turns thousands of page faults into a few.
    auto* before = static_cast<char*>(sbrk(0));
    // More than the heap has free yet; kept in a volatile so the compiler cannot drop the pair.
    void* volatile grow = std::malloc(8 << 20);
    auto* after = static_cast<char*>(sbrk(0));
    std::free(grow);
    if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before) return;
    const auto first = (reinterpret_cast<std::uintptr_t>(before) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(after) & ~(HUGE_PAGE - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace engine
