#include "modes/common/combinationstep.h"

#include <string>

#include "modes/common/stagesupport.h"
#include "refdata/tracecause.h"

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
        if (record.trace != nullptr) {
            CombineExplained(record, procedures, b, *outcomes);
            continue;
        }
        for (const RuleOutcome& outcome : *outcomes) {
            if (!EvaluateRule(*approachSite_, record, outcome.rule, false)) continue;
            Combine(procedures, b, outcome);
            break;
        }
    }
    return true;
}

MarkSet CombinationStep::Combine(TextList& procedures, std::size_t position, const RuleOutcome& outcome) const {
    MarkSet marks(procedures.size());
    deleteLogic_->MarkByRule(position, outcome.rule, procedures, marks, false);
    CodeDeleteLogic::BlankMarked(marks, procedures);
    procedures[position] = outcome.output;
    return marks;
}

void CombinationStep::CombineExplained(ItemRecord& record, TextList& procedures, std::size_t position,
                                       const std::vector<RuleOutcome>& outcomes) const {
    const std::string code = procedures[position];
    const RuleOutcome* firstFailed = nullptr;
    size_t failedCondition = 0;
    for (const RuleOutcome& outcome : outcomes) {
        if (outcome.rule == nullptr) continue;
        const size_t failing = FirstFailingCondition(*approachSite_, record, *outcome.rule, false);
        if (failing != 0) {
            if (firstFailed == nullptr) {
                firstFailed = &outcome;
                failedCondition = failing;
            }
            continue;
        }
        ExplainBlanked(record, Combine(procedures, position, outcome));
        record.trace->Set(record, Stage::Combination, item::Procedure.text, outcome.output,
                          RuleCause(*outcome.rule, 0, code), static_cast<int32_t>(position));
        return;
    }
    if (firstFailed != nullptr)
        record.trace->Missed(record, Stage::Combination, item::Procedure.text,
                             RuleCause(*firstFailed->rule, failedCondition, code));
}

}  // namespace quorvane
