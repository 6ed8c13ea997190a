#pragma once
// What the unbundled HRG stages share.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/records.h"
#include "modes/common/codedeletelogic.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// The day count of an "HRG*days" entry: the item's text, or "1" when it is absent, empty or "0".
std::string_view DayCount(const ItemRecord& record, const ItemName& dayItem);

// Appends "hrg*days" to `UnbundledHRG`; its entries.
const TextList& AppendWithDays(ItemRecord& record, std::string_view hrg, std::string_view days);

// Records the unbundled HRG that `match` gives for procedures[position] and blanks what the match
// covers. With `reportCodingErrors` an error HRG whose code is "UZ05" or "UZ06" also becomes that error
// on the procedure. False for the error HRG "UZ01Z".
bool RecordUnbundledMatch(ItemRecord& record, TextList& procedures, std::size_t position, const OutcomeRef& match,
                          bool withRehabilitationDays, bool reportCodingErrors, const CodeDeleteLogic& deleteLogic);

}  // namespace quorvane
