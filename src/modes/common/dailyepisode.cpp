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

}  // namespace quorvane
