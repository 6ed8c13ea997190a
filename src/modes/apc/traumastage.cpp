#include "modes/apc/traumastage.h"

#include "modes/common/stagesupport.h"

namespace quorvane {

bool TraumaStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    diagnosisTriggers_ = data.FindTriggers("Core4", "ICD");
    procedureTriggers_ = data.FindTriggers("Core4", "OPCS");
    procedureRanks_ = data.FindList("MTPH");
    prepared_ = diagnosisTriggers_ != nullptr && procedureTriggers_ != nullptr && procedureRanks_ != nullptr;
    return prepared_;
}

bool TraumaStage::Apply(ItemRecord& record) const {
    if (!prepared_) return false;
    const TextList& diagnoses = record.Array(item::Diagnosis);
    if (diagnoses.empty()) return false;
    SetTrigger(record, "Diagnosis", 0);
    const std::string& primary = diagnoses.front();
    const OutcomeRef byDiagnosis =
        MatchTrigger(*approachSite_, record, *diagnosisTriggers_, primary, false, Stage::Trauma, item::TraumaHRG);
    if (!byDiagnosis) return true;
    record.SetItem(item::TraumaHRG, byDiagnosis.outcome->output);
    ExplainMatch(record, Stage::Trauma, item::TraumaHRG, byDiagnosis.outcome->output, byDiagnosis, primary);

    const TextList& procedures = record.Array(item::Procedure);
    const std::size_t dominant = HighestRanked(procedures, *procedureRanks_).position;
    if (dominant == procedures.size()) return true;

    const std::string& procedure = procedures[dominant];
    record.SetItem(item::DomTraumaProcedure, procedure);
    SetTrigger(record, "Procedure", dominant);
    const OutcomeRef byProcedure =
        MatchTrigger(*approachSite_, record, *procedureTriggers_, procedure, false, Stage::Trauma, item::TraumaHRG);
    if (!byProcedure) return true;
    record.SetItem(item::TraumaHRG, byProcedure.outcome->output);
    ExplainMatch(record, Stage::Trauma, item::TraumaHRG, byProcedure.outcome->output, byProcedure, procedure);
    return true;
}

}  // namespace quorvane
