// The property checks of the fuzz targets. Under libFuzzer a failed check
// aborts, so the input is kept as a crash; in the regression test that
// replays kept inputs it throws, so GoogleTest names the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#ifdef LEXOR_FUZZ_REPLAY
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            throw std::logic_error(std::string("check failed: ") + #cond + " (line " + std::to_string(__LINE__)        \
                                   + ")");                                                                             \
    } while (0)
#else
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                             \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
#endif
