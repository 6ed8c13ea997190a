#include "bench/benchdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include <unistd.h>

namespace quorvane::bench {

namespace {

constexpr size_t kRequestsPerMode = 20000;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string("set ") + name);
    return value;
}

std::map<std::string, std::vector<std::string>> ReadRequests() {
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
        if (requests.size() < kRequestsPerMode) requests.push_back(std::move(line));
    }
    return byMode;
}

}  // namespace

std::string DataDir() { return Setting("QUORVANE_BENCH_DATA"); }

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
