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
    std::string_view key = record.Item(item::TRETSPEF);
    OutcomeRef match = MatchTrigger(*approachSite_, record, *bySpecialty_, key, false, Stage::SPC, item::UnbundledHRG);
    if (!match) {
        key = kFallbackKey;
        match = MatchTrigger(*approachSite_, record, *fallback_, key, false, Stage::SPC, item::UnbundledHRG);
    }
    if (match && match.outcome->output != kNoHrg) {
        ExplainAppended(record, Stage::SPC, item::UnbundledHRG, AppendWithDays(record, match.outcome->output, days),
                        match, key);
    }
    return true;
}

}  // namespace quorvane
