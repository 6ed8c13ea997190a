// Preparation on a data folder, next to its floor: deciphering and splitting the same six files
// into records without building any table; and resident memory after one preparation next to the
// size of the data. Compiling every table of the data for grouping (compiledclassification.h) is
// measured beside them, in time and in memory.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/benchdata.h"
#include "plugin/processor.h"
#include "refdata/classificationbuilder.h"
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

// What compiling every table adds to the resident memory of the loaded tables; in a process of its own too.
void CompiledMemory(benchmark::State& state) {
    for (auto _ : state) {
        quorvane::ReferenceData data;
        if (!data.Load(quorvane::bench::DataDir().c_str(), quorvane::DataFileKey()))
            return state.SkipWithError("the data did not load");
        const size_t loaded = quorvane::bench::ResidentBytes();
        quorvane::ClassificationBuilder builder(data);
        builder.SelectEverything();
        const quorvane::CompiledClassification compiled = builder.Compile();
        state.counters["compiled_MB"] = static_cast<double>(quorvane::bench::ResidentBytes() - loaded) / 1e6;
        state.counters["codes"] = static_cast<double>(compiled.CodeCount());
    }
}
BENCHMARK(CompiledMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

void Compile(benchmark::State& state) {
    quorvane::ReferenceData data;
    if (!data.Load(quorvane::bench::DataDir().c_str(), quorvane::DataFileKey()))
        return state.SkipWithError("the data did not load");
    for (auto _ : state) {
        quorvane::ClassificationBuilder builder(data);
        builder.SelectEverything();
        benchmark::DoNotOptimize(builder.Compile().CodeCount());
    }
}
BENCHMARK(Compile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
