#include "modes/nac/naccorehrgstage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/shortbytes.h"
#include "base/textliterals.h"
#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

// The HRG set with no table row behind it, and its method flag.
void SetHrg(ItemRecord& record, Stage stage, std::string_view hrg, std::string_view flag) {
    record.SetItem(item::HRG, hrg);
    Explain(record, stage, item::HRG, hrg);
    record.SetItem(item::GroupingMethodFlag, flag);
    Explain(record, stage, item::GroupingMethodFlag, flag);
}

// The HRG of the row `match` chose for `value`, and its method flag.
void SetRowHrg(ItemRecord& record, const OutcomeRef& match, std::string_view value, std::string_view flag) {
    record.SetItem(item::HRG, match.outcome->output);
    ExplainMatch(record, Stage::HRG, item::HRG, match.outcome->output, match, value);
    record.SetItem(item::GroupingMethodFlag, flag);
    Explain(record, Stage::HRG, item::GroupingMethodFlag, flag);
}

const std::string kDefaultKey = "0";

// By FIRSTATT; the second HRG when "X622" or "X623" was among the procedures.
struct AttendanceHrg {
    std::string_view firstAttendance;
    std::string_view withoutProcedure;
    std::string_view withProcedure;
};
constexpr AttendanceHrg kAttendanceHrgs[] = {{"1", "WF01B", "WF02B"}, {"3", "WF01D", "WF02D"}, {"4", "WF01C", "WF02C"}};
constexpr AttendanceHrg kOtherAttendance = {{}, "WF01A", "WF02A"};

}  // namespace

bool NACCoreHrgStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    hierarchy_ = data.FindList("ProcHier");
    if (hierarchy_ == nullptr) return false;
    procedures_ = data.FindTriggers("Core1", "OPCS");
    if (procedures_ == nullptr) return false;
    defaults_ = data.FindTriggers("Core5", "Default");
    return defaults_ != nullptr;
}

void NACCoreHrgStage::Apply(ItemRecord& record) const {
    if (!record.errors.empty()) return SetHrg(record, Stage::HRG, kErrorHrg, "U");
    const std::string& procedureHrg = record.Item(item::ProcHRG);
    if (!procedureHrg.empty()) {
        record.SetItem(item::HRG, procedureHrg);
        ExplainCopy(record, Stage::HRG, item::HRG, procedureHrg, item::ProcHRG);
        record.SetItem(item::GroupingMethodFlag, "P");
        Explain(record, Stage::HRG, item::GroupingMethodFlag, "P");
        return;
    }
    if (FromX62Codes(record) || FromDefault(record)) return;
    FromAttendance(record);
}

bool NACCoreHrgStage::FromX62Codes(ItemRecord& record) const {
    if (hierarchy_ == nullptr || procedures_ == nullptr) return false;
    const TextList& codes = record.Array(item::Procedure);
    const std::size_t best =
        HighestRanked(codes, *hierarchy_, -1, [&](std::size_t i) { return StartsWith(codes[i], "X62"); }).position;
    if (best == codes.size()) return false;
    // The trigger items stay as the procedure check left them.
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *procedures_, codes[best], false, Stage::HRG, item::HRG);
    if (!match) return false;
    if (IsErrorCode(match.outcome->errorCode)) record.SetItem(item::HRG_ERROR, match.outcome->errorCode);
    SetRowHrg(record, match, codes[best], "P");
    return true;
}

bool NACCoreHrgStage::FromDefault(ItemRecord& record) const {
    if (defaults_ == nullptr) return false;
    const OutcomeRef match =
        MatchTrigger(*approachSite_, record, *defaults_, kDefaultKey, false, Stage::HRG, item::HRG);
    if (!match) return false;
    SetRowHrg(record, match, kDefaultKey, "G");
    return true;
}

void NACCoreHrgStage::FromAttendance(ItemRecord& record) {
    const TextList& codes = record.Array(item::Procedure);
    const bool withProcedure = std::any_of(
        codes.begin(), codes.end(), [](const std::string& code) { return code == "X622"sv || code == "X623"sv; });
    const std::string& attendance = record.Item(item::FIRSTATT);
    const AttendanceHrg* row = &kOtherAttendance;
    for (const AttendanceHrg& candidate : kAttendanceHrgs)
        if (attendance == candidate.firstAttendance) row = &candidate;
    SetHrg(record, Stage::Attendance, withProcedure ? row->withProcedure : row->withoutProcedure, "O");
}

}  // namespace quorvane
