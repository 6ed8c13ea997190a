// Grouping per mode on one thread, next to its floor: parsing the same request the way the plug-in
// does and writing a response of the same length into a buffer.
//
// The two are timed in alternating batches inside one benchmark, so that both see the same spells of
// load on a shared machine; each batch takes requests the other has not just brought into the caches.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchdata.h"
#include "bench/floor.h"
#include "plugin/processor.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kBatch = 256;

using Clock = std::chrono::steady_clock;
using quorvane::bench::Floor;

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void Group(benchmark::State& state, const std::string& mode) {
    const auto& requests = quorvane::bench::RequestsOf(mode);
    if (requests.size() < 2 * kBatch) return state.SkipWithError("too few requests of this mode");
    quorvane::Processor& processor = quorvane::bench::PreparedProcessor();
    std::vector<char> buffer(kBufferSize);
    std::vector<size_t> lengths;
    size_t successes = 0;
    for (const auto& r : requests) {
        lengths.push_back(static_cast<size_t>(processor.Process(0, r.c_str(), buffer.data(), buffer.size())));
        successes += std::strncmp(buffer.data(), "{\"Success\":true", 15) == 0 ? 1 : 0;
    }
    const std::string filler(kBufferSize, 'x');
    const size_t n = requests.size();
    Clock::duration grouping{}, floor{};
    size_t next = 0;
    for (auto _ : state) {
        // The floor takes the batch half the requests away from the one just grouped.
        const Clock::time_point start = Clock::now();
        for (size_t b = 0; b < kBatch; ++b) {
            const std::string& request = requests[(next + b) % n];
            benchmark::DoNotOptimize(processor.Process(0, request.c_str(), buffer.data(), buffer.size()));
        }
        const Clock::time_point grouped = Clock::now();
        for (size_t b = 0; b < kBatch; ++b) {
            const size_t k = (next + n / 2 + b) % n;
            benchmark::DoNotOptimize(Floor(requests[k], lengths[k], filler, buffer));
        }
        floor += Clock::now() - grouped;
        grouping += grouped - start;
        next = (next + kBatch) % n;
    }
    const double count = static_cast<double>(state.iterations() * kBatch);
    state.counters["group_per_s"] = count / (Nanoseconds(grouping) * 1e-9);
    state.counters["floor_per_s"] = count / (Nanoseconds(floor) * 1e-9);
    state.counters["ratio"] = Nanoseconds(grouping) / Nanoseconds(floor);
    state.counters["success_pct"] = 100.0 * static_cast<double>(successes) / static_cast<double>(n);
}

const int kRegistered = [] {
    for (const char* mode : {"APC", "NAC", "EM", "ACC", "PCC", "NCC", "NRD"})
        benchmark::RegisterBenchmark((std::string("Group/") + mode).c_str(), Group, std::string(mode))->MinTime(2.0);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
