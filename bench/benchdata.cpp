#include "bench/benchdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "plugin/processor.h"

namespace quorvane::bench {

namespace {

constexpr size_t kRequestsPerMode = 20000;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string("set ") + name);
    return value;
}

// QUORVANE_BENCH_DISTINCT, when set, keeps only that many different requests of each mode and repeats
// them to the usual number: a set small enough to stay in the caches and to train the branch predictors,
// against which the full set shows what the size of the reference data costs.
size_t DistinctPerMode() {
    const char* value = std::getenv("QUORVANE_BENCH_DISTINCT");
    if (value == nullptr || *value == '\0') return kRequestsPerMode;
    const unsigned long n = std::strtoul(value, nullptr, 10);
    if (n == 0 || n > kRequestsPerMode) throw std::runtime_error("QUORVANE_BENCH_DISTINCT: 1 to 20000");
    return n;
}

std::map<std::string, std::vector<std::string>> ReadRequests() {
    const size_t distinct = DistinctPerMode();
    std::ifstream in(Setting("QUORVANE_BENCH_REQUESTS"));
    if (!in) throw std::runtime_error("cannot read QUORVANE_BENCH_REQUESTS");
    const std::string marker = "\"Group\":\"";
    std::map<std::string, std::vector<std::string>> byMode;
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find(marker);
        if (start == std::string::npos) continue;
        const size_t from = start + marker.size(), end = line.find('"', from);
        if (end == std::string::npos) continue;
        auto& requests = byMode[line.substr(from, end - from)];
        if (requests.size() < distinct) requests.push_back(std::move(line));
    }
    if (distinct < kRequestsPerMode) {
        for (auto& [mode, requests] : byMode) {
            requests.reserve(kRequestsPerMode);
            for (size_t i = 0; requests.size() < kRequestsPerMode; ++i) requests.push_back(requests[i]);
        }
    }
    return byMode;
}

}  // namespace

std::string DataDir() { return Setting("QUORVANE_BENCH_DATA"); }

Processor& PreparedProcessor() {
    static const std::unique_ptr<Processor> processor = [] {
        auto p = std::make_unique<Processor>();
        if (!p->Prepare(DataDir().c_str())) {
            std::cerr << "the data did not prepare\n";
            std::exit(1);
        }
        return p;
    }();
    return *processor;
}

const std::vector<std::string>& RequestsOf(const std::string& mode) {
    static const std::map<std::string, std::vector<std::string>> byMode = ReadRequests();
    static const std::vector<std::string> none;
    auto it = byMode.find(mode);
    return it == byMode.end() ? none : it->second;
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace quorvane::bench
