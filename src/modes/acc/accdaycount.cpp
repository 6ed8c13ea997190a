#include "modes/acc/accdaycount.h"

#include <string>

#include "base/numbers.h"
#include "modes/common/caredates.h"
#include "modes/common/explanation.h"

namespace quorvane {
namespace {

// The day counts do not fit the period.
void Flag(ItemRecord& episode) {
    episode.SetItem(item::Flag, "F");
    Explain(episode, Stage::DayCount, item::Flag, "F");
}

}  // namespace

void CountCriticalCareDays(ItemRecord& episode) {
    int32_t days = -1;
    const std::string* start = episode.FindItem(item::CC_Start_Date);
    const std::string* discharge = episode.FindItem(item::CC_Discharge_Date);
    if (start != nullptr && !start->empty() && discharge != nullptr && !discharge->empty()) {
        const int32_t difference = CareDayDifference(*start, *discharge);
        if (difference >= 0) days = difference + 1;
    }
    if (days < 0) Flag(episode);

    const int32_t levelDays = WrapAdd(PrefixInt(episode.Item(item::CCL2D)), PrefixInt(episode.Item(item::CCL3D)));
    const int32_t supportDays = WrapAdd(PrefixInt(episode.Item(item::BRSD)), PrefixInt(episode.Item(item::ARSD)));
    if (levelDays > days || supportDays > days || supportDays > levelDays) Flag(episode);

    Explain(episode, Stage::DayCount, item::Calc_CC_Days, episode.SetItem(item::Calc_CC_Days, std::to_string(days)));
}

}  // namespace quorvane
