#include "modes/acc/accdaycount.h"

#include <string>

#include "base/numbers.h"
#include "modes/common/caredates.h"

namespace quorvane {

void CountCriticalCareDays(ItemRecord& episode) {
    int32_t days = -1;
    const std::string* start = episode.FindItem(item::CC_Start_Date);
    const std::string* discharge = episode.FindItem(item::CC_Discharge_Date);
    if (start != nullptr && !start->empty() && discharge != nullptr && !discharge->empty()) {
        const int32_t difference = CareDayDifference(*start, *discharge);
        if (difference >= 0) days = difference + 1;
    }
    if (days < 0) episode.SetItem(item::Flag, "F");

    const int32_t levelDays = WrapAdd(PrefixInt(episode.Item(item::CCL2D)), PrefixInt(episode.Item(item::CCL3D)));
    const int32_t supportDays = WrapAdd(PrefixInt(episode.Item(item::BRSD)), PrefixInt(episode.Item(item::ARSD)));
    if (levelDays > days || supportDays > days || supportDays > levelDays) episode.SetItem(item::Flag, "F");

    episode.SetItem(item::Calc_CC_Days, std::to_string(days));
}

}  // namespace quorvane
