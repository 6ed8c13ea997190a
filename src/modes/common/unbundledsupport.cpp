#include "modes/common/unbundledsupport.h"

#include "base/textliterals.h"

#include <cstdint>
#include <string_view>

namespace quorvane {

std::string_view DayCount(const ItemRecord& record, const ItemName& dayItem) {
    const std::string* days = record.FindItem(dayItem);
    if (days == nullptr || days->empty() || *days == "0"sv) return "1";
    return *days;
}

const TextList& AppendWithDays(ItemRecord& record, std::string_view hrg, std::string_view days) {
    std::string entry;
    entry.reserve(hrg.size() + 1 + days.size());
    entry.append(hrg).append(1, '*').append(days);
    TextList& entries = record.Array(item::UnbundledHRG);
    entries.push_back(std::move(entry));
    return entries;
}

bool RecordUnbundledMatch(ItemRecord& record, TextList& procedures, std::size_t position, const OutcomeRef& match,
                          bool withRehabilitationDays, bool reportCodingErrors, const CodeDeleteLogic& deleteLogic) {
    const RuleOutcome& outcome = *match.outcome;
    const std::string code = procedures[position];
    bool grouped = true;
    TextList& entries = record.Array(item::UnbundledHRG);
    if (outcome.output == kErrorHrg) {
        grouped = false;
        entries.emplace_back(kErrorHrg);
        const MessageCode error = reportCodingErrors
                                      ? ErrorCodeMessage(outcome.errorCode, {MessageCode::UZ05, MessageCode::UZ06})
                                      : MessageCode::None;
        if (error != MessageCode::None)
            record.AddError(
                MakeIndexedError("Procedure", code, static_cast<int32_t>(position), error, ErrorSection::Episode));
    } else if (withRehabilitationDays) {
        AppendWithDays(record, outcome.output, DayCount(record, item::REHABILITATIONDAYS));
    } else {
        entries.push_back(outcome.output);
    }
    ExplainAppended(record, Stage::Unbundled, item::UnbundledHRG, entries, match, code);
    // A combined code ("a+b") is kept where the final HRG's rules can still see it.
    if (code.find('+') != std::string::npos) record.Array(item::ProcedureOld).push_back(code);
    ExplainBlanked(record, deleteLogic.DeleteCovered(position, match, procedures));
    return grouped;
}

}  // namespace quorvane
