#pragma once

namespace zd {

// The C library heap's settings the programs run with. The benchmarks apply them too, so that a
// figure they print is what a user gets. Call once, first thing in main, before any thread starts.
void applyAllocatorSettings();

} // namespace zd
