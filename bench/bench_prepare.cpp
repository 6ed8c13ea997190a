// Preparation on a data folder, next to its floor: deciphering and splitting the same six files
// into records without building any table; and resident memory after one preparation next to the
// size of the data.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/benchdata.h"
#include "plugin/processor.h"
#include "refdata/datafilekey.h"
#include "refdata/encryptedcsvreader.h"

namespace {

const char* const kFiles[] = {"ValidationLists.csv.enc",      "Lists.csv.enc",       "RuleDefs.csv.enc",
                              "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};

// Runs first, in a process that has prepared nothing yet.
void Memory(benchmark::State& state) {
    const std::string dir = quorvane::bench::DataDir();
    size_t data = 0;
    for (const char* name : kFiles) data += std::filesystem::file_size(dir + name);
    for (auto _ : state) {
        const size_t before = quorvane::bench::ResidentBytes();
        auto processor = std::make_unique<quorvane::Processor>();
        if (!processor->Prepare(dir.c_str())) return state.SkipWithError("the data did not prepare");
        const size_t resident = quorvane::bench::ResidentBytes() - before;
        state.counters["resident_MB"] = static_cast<double>(resident) / 1e6;
        state.counters["data_MB"] = static_cast<double>(data) / 1e6;
        state.counters["ratio"] = static_cast<double>(resident) / static_cast<double>(data);
    }
}
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

void DecipherAndSplit(benchmark::State& state) {
    const std::string dir = quorvane::bench::DataDir();
    const std::string key = quorvane::DataFileKey();
    for (auto _ : state) {
        size_t fields = 0;
        for (const char* name : kFiles) {
            quorvane::EncryptedCsvReader reader;
            if (!reader.Open(dir + name, key)) return state.SkipWithError("missing data file");
            while (int n = reader.NextRecord()) fields += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(DecipherAndSplit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Prepare(benchmark::State& state) {
    const std::string dir = quorvane::bench::DataDir();
    auto processor = std::make_unique<quorvane::Processor>();
    for (auto _ : state)
        if (!processor->Prepare(dir.c_str())) return state.SkipWithError("the data did not prepare");
}
BENCHMARK(Prepare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
