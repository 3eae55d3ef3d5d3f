// The demo region benches' one argument of their own: --size N, the region's
// towns along a side, among the arguments the benchmark library left.  Like
// the benches' other helpers it lives in an anonymous namespace of the file
// that includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/demoatlas/TownGenerator.h"

namespace {

// False when the arguments are not understood; size stays as it was without
// the argument.
inline bool parseRegionSize(int argc, char** argv, std::uint32_t& size) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") != 0 || i + 1 >= argc) return false;
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[++i], &end, 10);
        if (*end != '\0' || value < 1 || value > map::demo::kMaxRegionSize) return false;
        size = static_cast<std::uint32_t>(value);
    }
    return true;
}

// The start of a region bench's main: the benchmark library takes its
// flags, then --size; false, with the usage told, when the rest is not
// understood.
inline bool initRegionBench(int& argc, char** argv, const char* name, std::uint32_t& size) {
    benchmark::Initialize(&argc, argv);
    if (parseRegionSize(argc, argv, size)) return true;
    std::fprintf(stderr, "usage: %s [benchmark flags] [--size 1..%u]\n", name, map::demo::kMaxRegionSize);
    return false;
}

}  // namespace
