#include "modes/apc/burnsstage.h"

#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

// The burns table has its rows under one trigger value.
constexpr std::string_view kBurnsKey = "0";

}  // namespace

bool BurnsStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    burnsGroups_ = data.FindGroups("Core7", "Default", kBurnsKey);
    refinements_ = data.FindTriggers("Core3", "HRG6");
    prepared_ = burnsGroups_ != nullptr && refinements_ != nullptr;
    return prepared_;
}

bool BurnsStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const OutcomeRef match =
        MatchGroups(*approachSite_, record, burnsGroups_, kBurnsKey, false, Stage::Burns, item::BurnHRG);
    if (!match) return false;
    const RuleOutcome& outcome = *match.outcome;
    record.SetItem(item::BurnHRG, outcome.output);
    ExplainMatch(record, Stage::Burns, item::BurnHRG, outcome.output, match, kBurnsKey);
    if (IsErrorHrg(outcome.output)) {
        const MessageCode message = ErrorCodeMessage(outcome.errorCode, {MessageCode::UZ15});
        if (message != MessageCode::None) record.AddError(MakeError("Diagnosis", "", message, ErrorSection::Episode));
        return true;
    }
    // For an ordinary HRG the error code column names the entry that refines it.
    const OutcomeRef refined =
        MatchTrigger(*approachSite_, record, *refinements_, outcome.errorCode, false, Stage::Burns, item::BurnHRG);
    if (!refined) return true;
    record.SetItem(item::BurnHRG, refined.outcome->output);
    ExplainMatch(record, Stage::Burns, item::BurnHRG, refined.outcome->output, refined, outcome.errorCode);
    return true;
}

}  // namespace quorvane
