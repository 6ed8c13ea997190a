// Instructions and simulated cache misses per request of one mode, for callgrind to count: grouping, or
// its floor (floor.h). Deterministic where timings on a shared machine are not.
//
//   valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes --LL=4194304,16,64
//            bench/bench_counts MODE group|floor
//
// The first three quarters of the mode's requests bring the simulated caches to a steady state, uncounted;
// the events of the last quarter are collected.

#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchdata.h"
#include "bench/floor.h"
#include "plugin/processor.h"

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[2] : "";
    if (kind != "group" && kind != "floor") {
        std::fprintf(stderr, "usage: bench_counts MODE group|floor\n");
        return 2;
    }
    const std::vector<std::string>& requests = quorvane::bench::RequestsOf(argv[1]);
    if (requests.size() < 4) {
        std::fprintf(stderr, "too few requests of %s\n", argv[1]);
        return 1;
    }
    quorvane::Processor& processor = quorvane::bench::PreparedProcessor();
    std::vector<char> buffer(1 << 20);
    std::vector<size_t> lengths;
    for (const std::string& request : requests)
        lengths.push_back(static_cast<size_t>(processor.Process(0, request.c_str(), buffer.data(), buffer.size())));
    const std::string filler(buffer.size(), 'x');

    const size_t counted = requests.size() / 4;
    size_t bytes = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i == requests.size() - counted) CALLGRIND_TOGGLE_COLLECT;
        if (kind == "group")
            bytes += static_cast<size_t>(processor.Process(0, requests[i].c_str(), buffer.data(), buffer.size()));
        else
            bytes += quorvane::bench::Floor(requests[i], lengths[i], filler, buffer);
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%zu requests counted, %zu bytes written\n", counted, bytes);
    return 0;
}
