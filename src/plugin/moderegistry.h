#pragma once
// Mode code to mode processor, ordered byte-wise; points at the Processor's members, owns nothing.

#include <map>
#include <string>
#include <string_view>

#include "modes/common/imodeprocessor.h"

namespace quorvane {

class ModeRegistry {
public:
    // Inserts only: a code already present keeps its processor.
    void Register(IModeProcessor& mode) { modes_.emplace(mode.GetCode(), &mode); }
    // Exact, case-sensitive match of the whole code; null when absent.
    const IModeProcessor* Find(std::string_view code) const {
        auto it = modes_.find(code);
        return it == modes_.end() ? nullptr : it->second;
    }
    template <typename F>
    void ForEach(F&& f) const {
        for (auto& [code, mode] : modes_) f(*mode);
    }
    bool Empty() const { return modes_.empty(); }
    void Clear() { modes_.clear(); }

private:
    std::map<std::string, IModeProcessor*, std::less<>> modes_;
};

}  // namespace quorvane
