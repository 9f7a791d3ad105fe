#include "platform/sys/Allocator.h"

#include <malloc.h>

namespace zd {

void applyAllocatorSettings()
{
    // Every polling cycle decodes an answer into fresh buffers and frees them again. With the C
    // library's defaults the freed top of a heap goes back to the system at once and the next
    // cycle faults the same pages in again (a list worker's usual cycle took 1.1 to 1.6 times
    // the CPU, see bench_allocator), and whether a buffer is mapped on its own depends on what
    // was freed before. Fixed settings keep a cycle's memory for the next one: buffers up to
    // 32 MiB come from the heap, and a heap gives back only what lies beyond 64 MiB free at its
    // top, after a rare large answer.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

} // namespace zd
