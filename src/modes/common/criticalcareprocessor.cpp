#include "modes/common/criticalcareprocessor.h"

namespace quorvane {

bool CriticalCareProcessor::PrepareValidatorAndApproachSite(const ReferenceData& data,
                                                            std::initializer_list<DeclaredField> rules) {
    fields_.Clear();
    approachSite_.clear();
    validator_ = std::make_unique<EpisodeValidator>(data.validationLists);
    for (const DeclaredField& rule : rules)
        validator_->AddField(rule.name, rule.list, rule.optional, rule.replacement, rule.errorField);
    return LoadApproachSite(data, approachSite_);
}

}  // namespace quorvane
