// A console reporter that also keeps each benchmark's times per iteration, so
// that a bench's main can print, after the runs, how our code compares with
// the reference it was measured beside.
//
// The benches are one source file each; like their own helpers, this one
// lives in an anonymous namespace of the file that includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // labelWidth: the width of the label column of printRatio's lines.
    explicit RatioReporter(int labelWidth) : labelWidth_(labelWidth) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median" && !run.error_occurred) {
                medianSeconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
            // Medians of repeated runs count too, under the name the
            // library gives them ("..._median").
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
            real_[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line: the label, then the summed elapsed and CPU times of ours over
    // those of reference.  Nothing when a benchmark of either list, or all of
    // the reference's time, is missing (filtered out on the command line).
    void printRatio(const char* label, const std::vector<std::string>& ours,
                    const std::vector<std::string>& reference) const {
        const double real = sum(real_, reference);
        const double cpu = sum(cpu_, reference);
        if (real <= 0 || cpu <= 0 || sum(real_, ours) <= 0) return;
        std::printf("%-*s %7.2f %7.2f\n", labelWidth_, label, sum(real_, ours) / real, sum(cpu_, ours) / cpu);
    }

    // printRatio of one benchmark of ours beside one reference, both named
    // with the suffix of the run ("" or "_median"), the label too.
    void printPair(const char* label, const char* ours, const char* reference,
                   const std::string& suffix) const {
        printRatio((label + suffix).c_str(), {ours + suffix}, {reference + suffix});
    }

    // The median elapsed seconds of a repeated benchmark, by its function's
    // name; 0 when it did not run or failed.
    double medianSeconds(const std::string& function) const {
        const auto it = medianSeconds_.find(function);
        return it == medianSeconds_.end() ? 0 : it->second;
    }

private:
    using Times = std::map<std::string, double>;

    static double sum(const Times& times, const std::vector<std::string>& names) {
        double total = 0;
        for (const std::string& name : names) {
            const auto it = times.find(name);
            if (it == times.end()) return 0;
            total += it->second;
        }
        return total;
    }

    int labelWidth_;
    Times real_;
    Times cpu_;
    Times medianSeconds_;
};

// The main of a bench that sets our code beside a reference: runs the
// benchmarks the command line names, then under a heading of title prints
// ratios(reporter, suffix) twice, for single runs (suffix "") and for the
// medians of repeated ones ("_median"), and last what extras() prints.
// Returns main's exit status.
template <class Ratios, class Extras>
int runRatioBench(int argc, char** argv, const char* title, Ratios&& ratios, Extras&& extras) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", title, "real", "cpu");
    for (const char* suffix : {"", "_median"})
        ratios(static_cast<const RatioReporter&>(reporter), std::string(suffix));
    extras();
    benchmark::Shutdown();
    return 0;
}

template <class Ratios>
int runRatioBench(int argc, char** argv, const char* title, Ratios&& ratios) {
    return runRatioBench(argc, argv, title, std::forward<Ratios>(ratios), [] {});
}

// One line of printPair: its label, and the names of our benchmark and of
// the reference's.
struct RatioPair {
    const char* label;
    const char* ours;
    const char* reference;
};

// runRatioBench of a bench whose ratios are each one benchmark of ours
// beside one reference.
inline int runPairBench(int argc, char** argv, const char* title, std::initializer_list<RatioPair> pairs) {
    return runRatioBench(argc, argv, title, [pairs](const RatioReporter& r, const std::string& s) {
        for (const RatioPair& p : pairs) r.printPair(p.label, p.ours, p.reference, s);
    });
}

}  // namespace
