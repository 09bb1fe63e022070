// Parses a 1 MiB firmware list and decides what to fetch from it: the work a check does
// before its first download, for lists a mirror with a long history (or a hostile one) gives.
#include <benchmark/benchmark.h>

#include <string>

#include "store/ManifestChoice.h"
#include "store/ManifestParser.h"
#include "store/MirrorFolder.h"

namespace {

const size_t kListBytes = 1u << 20;

// One image named under ever higher versions (72,000 lines or so).
std::string VersionsOfOneImage() {
    std::string list;
    for (int version = 1; list.size() < kListBytes - 32; ++version)
        list += "MOTOR,motor.txt,1." + std::to_string(version) + "\n";
    return list;
}

// Every line names a file outside the mirror (about 50,000 lines).
std::string LinesThatClimbOut() {
    std::string list;
    for (int line = 1; list.size() < kListBytes - 32; ++line) list += "MOTOR,../m" + std::to_string(line) + ",1\n";
    return list;
}

void Decide(benchmark::State& state, const std::string& list) {
    const auto quick = [](const ManifestEntry& entry) { return MirrorNameRefusal(entry.url); };
    const auto thorough = [](const ManifestEntry&) { return std::string(); };
    for (auto _ : state) {
        const ParsedManifest parsed = ParseManifest(list);
        const ManifestChoice choice = ChooseNewest(parsed.entries, quick, thorough);
        benchmark::DoNotOptimize(choice.chosen.data());
        state.counters["lines"] = static_cast<double>(parsed.entries.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}

void BM_OneMiBListOfVersions(benchmark::State& state) { Decide(state, VersionsOfOneImage()); }
void BM_OneMiBListOfRefusedLines(benchmark::State& state) { Decide(state, LinesThatClimbOut()); }

BENCHMARK(BM_OneMiBListOfVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMiBListOfRefusedLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
