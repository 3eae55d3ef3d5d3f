// The base library beside the standard library, measured in one run.
// Each pair does the same work; after the runs it prints the ratio of each
// Os* line to its Std* line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"

namespace {

// 256 chunks of 16 characters make a final string of 4,096 characters.
constexpr int kChunks = 256;
// The array also holds a terminating zero, so the appends pass the length 16 themselves.
const char16_t kChunk[] = u"0123456789abcdef";

// --- String append -------------------------------------------------------
// os::String keeps its capacity exact, so appending grows by copying; with
// the final size reserved first both do the same work.

void OsString_AppendReserved(benchmark::State& state) {
    // The string is made and destroyed inside the loop, so the one allocation and its release are
    // part of the time on both sides.
    for (auto _ : state) {
        os::String s;
        s.reserve(kChunks * 16);
        for (int i = 0; i < kChunks; ++i) s.appendChars(kChunk, 16);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(OsString_AppendReserved);

void StdU16_AppendReserved(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        s.reserve(kChunks * 16);
        for (int i = 0; i < kChunks; ++i) s.append(kChunk, 16);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdU16_AppendReserved);

// Without a reservation the exact capacity shows its price: if each append moves the old text,
// that is 16 * (0 + 1 + ... + 255) = 522,240 characters moved to build 4,096.
void OsString_AppendGrowing(benchmark::State& state) {
    for (auto _ : state) {
        os::String s;
        for (int i = 0; i < kChunks; ++i) s.appendChars(kChunk, 16);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(OsString_AppendGrowing);

// std::u16string grows its capacity by a factor in the usual libraries, so it reallocates only a
// few times here. The ratio of this pair therefore compares growth policies more than copying
// speed.
void StdU16_AppendGrowing(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < kChunks; ++i) s.append(kChunk, 16);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StdU16_AppendGrowing);

// --- String find and compare --------------------------------------------

std::u16string haystack() {
    // The filler repeats the 23 letters a to w, and the needle stands only at the end, at index
    // 4096, so a search must cross the whole text. Each of the 178 full cycles holds one "n"
    // followed by "o", a false start that fails on the second letter.
    std::u16string h;
    for (int i = 0; i < 4096; ++i) h.push_back(static_cast<char16_t>(u'a' + i % 23));
    h += u"needle";
    return h;
}

void OsString_Find(benchmark::State& state) {
    std::u16string h = haystack();
    // Built from a zero-terminated pointer, which keeps the whole text because the haystack
    // contains no zero character.
    os::String s(h.c_str());
    os::String needle(u"needle");
    for (auto _ : state) benchmark::DoNotOptimize(s.findString(needle));
}
BENCHMARK(OsString_Find);

void StdU16_Find(benchmark::State& state) {
    std::u16string s = haystack();
    std::u16string needle(u"needle");
    for (auto _ : state) benchmark::DoNotOptimize(s.find(needle));
}
BENCHMARK(StdU16_Find);

// Both strings are built separately from the same text. Equal content is the longest case for a
// comparison, since no early difference among the 4,102 characters can end it.
void OsString_Compare(benchmark::State& state) {
    std::u16string h = haystack();
    os::String a(h.c_str());
    os::String b(h.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(os::String::compare(a, b));
}
BENCHMARK(OsString_Compare);

void StdU16_Compare(benchmark::State& state) {
    std::u16string a = haystack();
    std::u16string b = haystack();
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(StdU16_Compare);

// --- printf --------------------------------------------------------------

void OsPrintf_Mixed(benchmark::State& state) {
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        ++i;
        // The counter changes the numbers in every iteration, so the output is not constant. For i
        // = 1 the text is "1 name 0000.370 7 1     |", which takes in zero padding, hexadecimal
        // and left alignment.
        os::formatAnsi(buf, sizeof buf, "%d %s %08.3f %x %-6u|", i, "name", i * 0.37, i * 7, i);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(OsPrintf_Mixed);

void StdSnprintf_Mixed(benchmark::State& state) {
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        ++i;
        std::snprintf(buf, sizeof buf, "%d %s %08.3f %x %-6u|", i, "name", i * 0.37, i * 7, i);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(StdSnprintf_Mixed);

void OsPrintf_Wide(benchmark::State& state) {
    char16_t buf[256];
    int i = 0;
    for (auto _ : state) {
        ++i;
        // The size is given as 256 characters. sizeof buf would be 512 here, as each char16_t
        // takes two bytes.
        os::formatToBufferN(buf, 256, u"%d %ls %.6f", i, u"name", i * 0.37);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(OsPrintf_Wide);

// The partner of OsPrintf_Wide. The standard library has no printf for char16_t, so the same
// values are formatted into narrow characters, and the ratio includes that difference in width.
void StdSnprintf_Narrow(benchmark::State& state) {
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        ++i;
        std::snprintf(buf, sizeof buf, "%d %s %.6f", i, "name", i * 0.37);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(StdSnprintf_Narrow);

// --- Hash map ------------------------------------------------------------

constexpr std::uint32_t kKeys = 10000;

// Multiplying by an odd number modulo 2^32 maps different inputs to different results, so the
// 10,000 keys are distinct yet scattered: 0, 2654435761, 1013904226 and so on. Key 0 is among
// them.
std::uint32_t keyAt(std::uint32_t i) { return i * 2654435761u; }

// The map starts empty and is given no size in advance, so growing, rehashing and destroying it
// are all part of the time.
void OsHashMap_Insert(benchmark::State& state) {
    for (auto _ : state) {
        os::HashMap<std::uint32_t, std::uint32_t> m;
        for (std::uint32_t i = 0; i < kKeys; ++i) m.insert(keyAt(i), i);
        benchmark::DoNotOptimize(m.find(keyAt(1)));
    }
}
BENCHMARK(OsHashMap_Insert);

void StdUnorderedMap_Insert(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<std::uint32_t, std::uint32_t> m;
        // As the keys are distinct, each assignment through operator[] adds a new entry and never
        // overwrites one.
        for (std::uint32_t i = 0; i < kKeys; ++i) m[keyAt(i)] = i;
        benchmark::DoNotOptimize(m.find(keyAt(1)));
    }
}
BENCHMARK(StdUnorderedMap_Insert);

void OsHashMap_Lookup(benchmark::State& state) {
    os::HashMap<std::uint32_t, std::uint32_t> m;
    for (std::uint32_t i = 0; i < kKeys; ++i) m.insert(keyAt(i), i);
    // The map is filled before the loop, so only lookups are timed.
    for (auto _ : state) {
        std::uint32_t sum = 0;
        // The result of find() is used without a check because each key asked for was inserted
        // above. Adding up the values keeps the lookups from being optimized away, and the total,
        // 49,995,000, fits in 32 bits.
        for (std::uint32_t i = 0; i < kKeys; ++i) sum += *m.find(keyAt(i));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(OsHashMap_Lookup);

void StdUnorderedMap_Lookup(benchmark::State& state) {
    std::unordered_map<std::uint32_t, std::uint32_t> m;
    for (std::uint32_t i = 0; i < kKeys; ++i) m[keyAt(i)] = i;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < kKeys; ++i) sum += m.find(keyAt(i))->second;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(StdUnorderedMap_Lookup);

// --- Vector --------------------------------------------------------------

void OsVector_Push(benchmark::State& state) {
    for (auto _ : state) {
        os::Vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i < kKeys; ++i) v.pushBack(i);
        benchmark::DoNotOptimize(v.begin());
    }
}
BENCHMARK(OsVector_Push);

void StdVector_Push(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i < kKeys; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(StdVector_Push);

}  // namespace

int main(int argc, char** argv) {
    // Each row holds a label, our benchmark and its standard partner. The names are plain strings
    // that must match the registered functions exactly, and the compiler does not check them, so a
    // renamed or added pair has to be changed here too.
    return runPairBench(argc, argv, "ours / standard library",
                        {
                            {"String append, reserved", "OsString_AppendReserved", "StdU16_AppendReserved"},
                            {"String append, growing", "OsString_AppendGrowing", "StdU16_AppendGrowing"},
                            {"String find", "OsString_Find", "StdU16_Find"},
                            {"String compare", "OsString_Compare", "StdU16_Compare"},
                            {"printf, mixed / snprintf", "OsPrintf_Mixed", "StdSnprintf_Mixed"},
                            {"printf, wide / snprintf narrow", "OsPrintf_Wide", "StdSnprintf_Narrow"},
                            {"HashMap insert / unordered_map", "OsHashMap_Insert", "StdUnorderedMap_Insert"},
                            {"HashMap lookup / unordered_map", "OsHashMap_Lookup", "StdUnorderedMap_Lookup"},
                            {"Vector push / vector", "OsVector_Push", "StdVector_Push"},
                        });
}
