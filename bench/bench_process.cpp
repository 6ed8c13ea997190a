// Grouping per mode on one thread, next to its floor: parsing the same request the way the plug-in
// does and writing a response of the same length into a buffer.
//
// The two are timed in alternating batches inside one benchmark, so that both see the same spells of
// load on a shared machine; each batch takes requests the other has not just brought into the caches.

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <memory_resource>
#include <vector>

#include "bench/benchdata.h"
#include "plugin/processor.h"
#include "plugin/requesttext.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kBatch = 256;

using Clock = std::chrono::steady_clock;
using Document =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>;

// Writes into a fixed buffer as the plug-in's own sink does.
struct BufferSink {
    using Ch = char;
    char* data;
    size_t capacity;
    size_t count = 0;
    void Put(char c) {
        if (count < capacity) data[count] = c;
        ++count;
    }
    void Flush() {}
};

quorvane::Processor& Prepared() {
    static const std::unique_ptr<quorvane::Processor> processor = [] {
        auto p = std::make_unique<quorvane::Processor>();
        if (!p->Prepare(quorvane::bench::DataDir().c_str())) {
            std::cerr << "the data did not prepare\n";
            std::exit(1);
        }
        return p;
    }();
    return *processor;
}

// What parsing the request and writing `length` response bytes cost alone.
size_t Floor(const std::string& request, size_t length, const std::string& filler, std::vector<char>& buffer) {
    // As the plug-in parses a usual request and writes, but into a tree: recursively, the texts decoded
    // in place in a copy of the request, and the copy, the tree, the parser's stacks and the writer's
    // levels in buffers on the stack.
    alignas(std::max_align_t) char textBuffer[8 * 1024];
    std::pmr::monotonic_buffer_resource textMemory(textBuffer, sizeof textBuffer);
    quorvane::RequestText text(request.c_str(), &textMemory);
    char treeBuffer[8 * 1024];
    rapidjson::MemoryPoolAllocator<> treeAllocator(treeBuffer, sizeof treeBuffer);
    alignas(std::max_align_t) char stackBuffer[8 * 1024];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    Document doc(&treeAllocator, 2 * 1024, &stackAllocator);
    doc.ParseInsitu(text.Get());
    BufferSink out{buffer.data(), buffer.size()};
    alignas(std::max_align_t) char levelBuffer[1024];
    rapidjson::MemoryPoolAllocator<> levelAllocator(levelBuffer, sizeof levelBuffer);
    rapidjson::Writer<BufferSink, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> writer(
        out, &levelAllocator);
    writer.StartObject();
    writer.Key("R");
    // {"R":"..."} plus the terminator is 8 bytes around the text.
    writer.String(filler.data(), static_cast<rapidjson::SizeType>(length > 8 ? length - 8 : 0));
    writer.EndObject();
    out.Put('\0');
    return out.count;
}

double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void Group(benchmark::State& state, const std::string& mode) {
    const auto& requests = quorvane::bench::RequestsOf(mode);
    if (requests.size() < 2 * kBatch) return state.SkipWithError("too few requests of this mode");
    quorvane::Processor& processor = Prepared();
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
