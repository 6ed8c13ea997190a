#include "bench/benchdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace quorvane::bench {

namespace {
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string("set ") + name);
    return value;
}
}  // namespace

std::string DataDir() { return Setting("QUORVANE_BENCH_DATA"); }

std::vector<std::string> RequestsOf(const std::string& mode, size_t limit) {
    std::ifstream in(Setting("QUORVANE_BENCH_REQUESTS"));
    const std::string marker = "\"Group\":\"" + mode + "\"";
    std::vector<std::string> requests;
    for (std::string line; requests.size() < limit && std::getline(in, line);)
        if (line.find(marker) != std::string::npos) requests.push_back(line);
    return requests;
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
