#pragma once
// Where the benchmarks find their data: QUORVANE_BENCH_DATA (a folder of enciphered files, ending in
// a separator) and QUORVANE_BENCH_REQUESTS (one JSON request per line); QUORVANE_BENCH_DISTINCT, if
// set, how many different requests of each mode to repeat (see benchdata.cpp).

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane {
class Processor;
}

namespace quorvane::bench {

std::string DataDir();
// A processor prepared on DataDir() once; the program ends when the data do not prepare.
Processor& PreparedProcessor();
// The first requests of the file whose "Group" is `mode` (at most a fixed number per mode), read
// once for all modes.
const std::vector<std::string>& RequestsOf(const std::string& mode);
// Resident set size of this process in bytes.
size_t ResidentBytes();

}  // namespace quorvane::bench
