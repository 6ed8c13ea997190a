#include "plugin/preparemodes.h"

namespace quorvane {

std::vector<std::string> PrepareModes(const ModeRegistry& registry, const ReferenceData& data) {
    std::vector<std::string> unprepared;
    registry.ForEach([&](IModeProcessor& mode) {
        if (!mode.Prepare(data)) unprepared.emplace_back(mode.GetCode());
    });
    return unprepared;
}

}  // namespace quorvane
