#pragma once

// What the fuzz targets check beyond the sanitizers: a failed check aborts, so libFuzzer keeps
// the input as a crash artifact.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzFail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            fuzzFail(#cond);                                                                                 \
    } while (false)
