#pragma once
// A count of lines and the first ten of them in input order, whatever order the workers met them in:
// how a run names the lines it could not group.

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/batch/inputreader.h"

namespace quorvane::host {

struct CountedLines {
    uint64_t count = 0;
    std::vector<LinePlace> first;

    void Add(LinePlace place);
    void Merge(const CountedLines& other);
    // "in.jsonl:3, in.jsonl:9"; `inputs` names the inputs the places refer to.
    std::string Places(const std::vector<std::string>& inputs) const;
};

}  // namespace quorvane::host
