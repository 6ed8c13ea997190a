#include "modes/common/combinationstep.h"

#include "modes/common/stagesupport.h"

namespace quorvane {

bool CombinationStep::Prepare(const ApproachSiteLists& approachSite, const CodeDeleteLogic& deleteLogic,
                              const ReferenceData& data) {
    approachSite_ = &approachSite;
    deleteLogic_ = &deleteLogic;
    combination_ = &data.combination;
    prepared_ = data.FindList("Approach") != nullptr && data.FindList("Site") != nullptr;
    return prepared_;
}

bool CombinationStep::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    TextList& procedures = record.Array(item::Procedure);
    record.SetItem(item::GateTriggerField, "Procedure");
    for (std::size_t b = 0; b < procedures.size(); ++b) {
        const std::vector<RuleOutcome>* outcomes = combination_->Find(procedures[b]);
        if (outcomes == nullptr) continue;
        SetTriggerPos(record, b);
        for (const RuleOutcome& outcome : *outcomes) {
            if (!EvaluateRule(*approachSite_, record, outcome.rule, false)) continue;
            MarkSet marks(procedures.size());
            deleteLogic_->MarkByRule(b, outcome.rule, procedures, marks, false);
            CodeDeleteLogic::BlankMarked(marks, procedures);
            procedures[b] = outcome.output;
            break;
        }
    }
    return true;
}

}  // namespace quorvane
