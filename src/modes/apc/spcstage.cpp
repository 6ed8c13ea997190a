#include "modes/apc/spcstage.h"

#include "modes/common/stagesupport.h"
#include "modes/common/unbundledsupport.h"

namespace quorvane {

namespace {

// The output that means "no palliative care HRG".

}  // namespace

bool SpcStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    bySpecialty_ = data.FindTriggers("USPC1", "TRETSPEF");
    if (bySpecialty_ == nullptr) return false;
    fallback_ = data.FindTriggers("USPC3", "SPC");
    prepared_ = fallback_ != nullptr;
    return prepared_;
}

bool SpcStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const std::string_view days = DayCount(record, item::SPCDAYS);
    static const std::string kFallbackKey = "SPC3";
    OutcomeRef match = MatchTrigger(*approachSite_, record, *bySpecialty_, record.Item(item::TRETSPEF), false);
    if (!match) match = MatchTrigger(*approachSite_, record, *fallback_, kFallbackKey, false);
    if (match && match.outcome->output != kNoHrg) AppendWithDays(record, match.outcome->output, days);
    return true;
}

}  // namespace quorvane
