#pragma once
// Where the benchmarks find their data: QUORVANE_BENCH_DATA (a folder of enciphered files, ending in
// a separator) and QUORVANE_BENCH_REQUESTS (one JSON request per line).

#include <string>
#include <vector>

namespace quorvane::bench {

std::string DataDir();
// Up to `limit` requests of the file whose "Group" is `mode`.
std::vector<std::string> RequestsOf(const std::string& mode, size_t limit);
// Resident set size of this process in bytes.
size_t ResidentBytes();

}  // namespace quorvane::bench
