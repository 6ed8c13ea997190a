// Grouping per mode on one thread, next to its floor: parsing the same request the way the plug-in
// does and writing a response of the same length into a buffer.

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "bench/benchdata.h"
#include "plugin/processor.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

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

void Group(benchmark::State& state, const std::string& mode) {
    const auto& requests = quorvane::bench::RequestsOf(mode);
    if (requests.empty()) return state.SkipWithError("no requests of this mode");
    quorvane::Processor& processor = Prepared();
    std::vector<char> buffer(kBufferSize);
    size_t successes = 0;
    for (const auto& r : requests) {
        processor.Process(0, r.c_str(), buffer.data(), buffer.size());
        successes += std::strncmp(buffer.data(), "{\"Success\":true", 15) == 0 ? 1 : 0;
    }
    size_t i = 0;
    for (auto _ : state) {
        const std::string& request = requests[i++ % requests.size()];
        benchmark::DoNotOptimize(processor.Process(0, request.c_str(), buffer.data(), buffer.size()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["success_pct"] = 100.0 * static_cast<double>(successes) / static_cast<double>(requests.size());
}

// The floor: what parsing the request and writing the same number of response bytes cost alone.
void Floor(benchmark::State& state, const std::string& mode) {
    const auto& requests = quorvane::bench::RequestsOf(mode);
    if (requests.empty()) return state.SkipWithError("no requests of this mode");
    quorvane::Processor& processor = Prepared();
    std::vector<char> buffer(kBufferSize);
    std::vector<size_t> lengths;
    for (const auto& r : requests)
        lengths.push_back(static_cast<size_t>(processor.Process(0, r.c_str(), buffer.data(), buffer.size())));
    const std::string filler(kBufferSize, 'x');
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % requests.size();
        // As the plug-in parses and writes: the tree, the parser's stacks and the writer's levels in
        // buffers on the stack.
        char treeBuffer[16 * 1024];
        rapidjson::MemoryPoolAllocator<> treeAllocator(treeBuffer, sizeof treeBuffer);
        alignas(std::max_align_t) char stackBuffer[8 * 1024];
        rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
        Document doc(&treeAllocator, 2 * 1024, &stackAllocator);
        doc.Parse<rapidjson::kParseIterativeFlag>(requests[k].c_str());
        BufferSink out{buffer.data(), buffer.size()};
        alignas(std::max_align_t) char levelBuffer[1024];
        rapidjson::MemoryPoolAllocator<> levelAllocator(levelBuffer, sizeof levelBuffer);
        rapidjson::Writer<BufferSink, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> writer(
            out, &levelAllocator);
        writer.StartObject();
        writer.Key("R");
        // {"R":"..."} plus the terminator is 8 bytes around the text.
        writer.String(filler.data(), static_cast<rapidjson::SizeType>(lengths[k] > 8 ? lengths[k] - 8 : 0));
        writer.EndObject();
        out.Put('\0');
        benchmark::DoNotOptimize(out.count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const int kRegistered = [] {
    for (const char* mode : {"APC", "NAC", "EM", "ACC", "PCC", "NCC", "NRD"}) {
        benchmark::RegisterBenchmark((std::string("Group/") + mode).c_str(), Group, std::string(mode))->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("Floor/") + mode).c_str(), Floor, std::string(mode))->MinTime(1.0);
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
