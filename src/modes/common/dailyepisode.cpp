#include "modes/common/dailyepisode.h"

#include <string>

#include "modes/common/caredates.h"

namespace quorvane {
namespace {

bool CheckCareDate(ItemRecord& episode, const ItemName& name) {
    const std::string* value = episode.FindItem(name);
    if (value == nullptr || value->empty()) {
        episode.AddError(MakeError(name.text, {}, MessageCode::Blank, ErrorSection::Episode));
        return false;
    }
    if (!IsValidCareDate(*value)) {
        episode.AddError(MakeError(name.text, *value, MessageCode::Invalid, ErrorSection::Episode));
        return false;
    }
    return true;
}

}  // namespace

bool CheckCareDates(ItemRecord& episode) {
    const bool start = CheckCareDate(episode, item::CCDate);
    const bool discharge = CheckCareDate(episode, item::DISDATE);
    return start && discharge;
}

std::optional<size_t> FindDominantCode(const TextList& codes, const CodeList& hierarchy, int32_t floor) {
    std::optional<size_t> dominant;
    int32_t best = floor;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int32_t* value = hierarchy.Find(codes[i]);
        if (value != nullptr && *value > best) {
            best = *value;
            dominant = i;
        }
    }
    return dominant;
}

void SetTriggerPosition(ItemRecord& episode, std::string_view field, size_t position) {
    episode.SetItem(item::GateTriggerPos, std::to_string(position));
    episode.SetItem(item::GateTriggerField, field);
}

}  // namespace quorvane
