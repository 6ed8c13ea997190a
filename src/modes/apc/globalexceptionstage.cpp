#include "modes/apc/globalexceptionstage.h"

#include "modes/common/stagesupport.h"

namespace quorvane {
namespace {

// The global exception rules stand under one trigger value.
constexpr std::string_view kExceptionKey = "0";

}  // namespace

bool GlobalExceptionStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    groups_ = data.FindGroups("Core5", "Default", kExceptionKey);
    prepared_ = groups_ != nullptr;
    return prepared_;
}

bool GlobalExceptionStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const OutcomeRef match =
        MatchGroups(*approachSite_, record, groups_, kExceptionKey, false, Stage::GlobalException, item::ExceptHRG);
    if (!match) return false;
    if (IsErrorHrg(match.outcome->output))
        record.AddError(MakeError("EPISODE", "Global exception grouped to chaper U", MessageCode::CustomText,
                                  ErrorSection::Episode));
    record.SetItem(item::ExceptHRG, match.outcome->output);
    ExplainMatch(record, Stage::GlobalException, item::ExceptHRG, match.outcome->output, match, kExceptionKey);
    return true;
}

}  // namespace quorvane
