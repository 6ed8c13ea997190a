#include "modes/apc/selecthrg.h"

#include <iterator>
#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {
namespace {

struct Route {
    ItemName item;
    const char* flag;
};

// In order of precedence.
constexpr Route kRoutes[] = {
    {item::TraumaHRG, "M"}, {item::BurnHRG, "B"}, {item::ProcHRG, "P"}, {item::ExceptHRG, "G"}, {item::DiagHRG, "D"},
};

void ChooseCandidate(ItemRecord& record) {
    const std::string* candidates[std::size(kRoutes)];
    for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
        candidates[i] = record.FindItem(kRoutes[i].item);
        if (candidates[i] != nullptr && IsErrorHrg(*candidates[i])) return;
    }
    for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
        if (candidates[i] == nullptr || candidates[i]->empty()) continue;
        record.SetItem(item::HRG, *candidates[i]);
        ExplainCopy(record, Stage::HRG, item::HRG, *candidates[i], kRoutes[i].item);
        record.SetItem(item::GroupingMethodFlag, kRoutes[i].flag);
        Explain(record, Stage::HRG, item::GroupingMethodFlag, kRoutes[i].flag);
        return;
    }
}

}  // namespace

void SelectHrg(ItemRecord& record) {
    if (record.errors.empty()) ChooseCandidate(record);
    if (record.IsBlank(item::HRG)) {
        record.SetItem(item::HRG, kErrorHrg);
        Explain(record, Stage::HRG, item::HRG, kErrorHrg);
        record.SetItem(item::GroupingMethodFlag, "U");
        Explain(record, Stage::HRG, item::GroupingMethodFlag, "U");
    }
}

}  // namespace quorvane
