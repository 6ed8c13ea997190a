#include "plugin/preparemodes.h"

namespace quorvane {

bool PrepareModes(const ModeRegistry& registry, const ReferenceData& data) {
    bool ok = true;
    registry.ForEach([&](IModeProcessor& mode) { ok = mode.Prepare(data) && ok; });
    return ok;
}

}  // namespace quorvane
