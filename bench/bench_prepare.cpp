// Preparation on a data folder, next to its floor: deciphering and splitting the same six files
// into records without building any table. Also reports resident memory after preparation.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/benchdata.h"
#include "plugin/processor.h"
#include "refdata/datafilekey.h"
#include "refdata/encryptedcsvreader.h"

namespace {

const char* const kFiles[] = {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
                              "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};

void DecipherAndSplit(benchmark::State& state) {
    const std::string dir = quorvane::bench::DataDir();
    const std::string key = quorvane::DataFileKey();
    for (auto _ : state) {
        size_t fields = 0;
        for (const char* name : kFiles) {
            quorvane::EncryptedCsvReader reader;
            if (!reader.Open(dir + name, key)) state.SkipWithError("missing data file");
            while (int n = reader.NextRecord()) fields += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(DecipherAndSplit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Prepare(benchmark::State& state) {
    const std::string dir = quorvane::bench::DataDir();
    size_t plain = 0;
    for (const char* name : kFiles) plain += std::filesystem::file_size(dir + name);
    const size_t before = quorvane::bench::ResidentBytes();
    auto processor = std::make_unique<quorvane::Processor>();
    for (auto _ : state) {
        if (!processor->Prepare(dir.c_str())) state.SkipWithError("the data did not prepare");
    }
    state.counters["resident_MB"] = static_cast<double>(quorvane::bench::ResidentBytes() - before) / 1e6;
    state.counters["data_MB"] = static_cast<double>(plain) / 1e6;
}
BENCHMARK(Prepare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
