#include "modes/apc/unbundledsupport.h"

namespace quorvane {

std::string_view DayCount(const ItemRecord& record, std::string_view dayItem) {
    const std::string* days = record.FindItem(dayItem);
    if (days == nullptr || days->empty() || *days == "0") return "1";
    return *days;
}

void AppendWithDays(ItemRecord& record, std::string_view hrg, std::string_view days) {
    std::string entry;
    entry.reserve(hrg.size() + 1 + days.size());
    entry.append(hrg).append(1, '*').append(days);
    record.Array("UnbundledHRG").push_back(std::move(entry));
}

}  // namespace quorvane
