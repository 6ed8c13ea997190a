#include "modes/apc/derivediagnosiscc.h"

#include <string_view>

#include "modes/common/explanation.h"

namespace quorvane {

namespace {

bool LeftOut(std::string_view diagnosis, std::string_view primary) {
    return diagnosis.size() >= 4 && primary.size() >= 3 && diagnosis.compare(0, 3, primary, 0, 3) == 0 &&
           (diagnosis[3] == '9' || diagnosis == primary);
}

}  // namespace

void DeriveDiagnosisCC(ItemRecord& record) {
    const TextList& diagnoses = record.Array(item::Diagnosis);
    TextList& listed = record.Array(item::DiagnosisCC);
    if (diagnoses.empty()) return;
    const std::string& primary = diagnoses.front();
    const std::size_t before = listed.size();
    listed.reserve(before + diagnoses.size());
    listed.push_back(primary);
    for (std::size_t i = 1; i < diagnoses.size(); ++i)
        if (!LeftOut(diagnoses[i], primary)) listed.push_back(diagnoses[i]);
    ExplainElements(record, Stage::CC, item::DiagnosisCC, listed, before);
}

}  // namespace quorvane
