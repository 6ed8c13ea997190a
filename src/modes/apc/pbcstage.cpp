#include "modes/apc/pbcstage.h"

#include <string>

namespace quorvane {

namespace {

constexpr const char* kUnknownCategory = "PBC02U1";

std::string_view KeyOf(ItemRecord& record, PbcStage::Key key) {
    if (key == PbcStage::Key::SpellPDiag) return record.Item("PDiag");
    const TextList& diagnoses = record.Array("Diagnosis");
    return diagnoses.empty() ? std::string_view() : std::string_view(diagnoses.front());
}

}  // namespace

bool PbcStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("PBC1", "ICD");
    prepared_ = triggers_ != nullptr;
    return prepared_;
}

bool PbcStage::Apply(ItemRecord& record) const {
    const std::string_view key = KeyOf(record, key_);
    if (key.empty() || !prepared_) {
        record.items.try_emplace("PBC", kUnknownCategory);
        return false;
    }
    const GateGroups* groups = FindGroups(*triggers_, key);
    const OutcomeRef match = groups != nullptr ? FindOutcome(*approachSite_, record, *groups, false) : OutcomeRef();
    if (match)
        record.items.try_emplace("PBC", "PBC" + match.outcome->output);
    else
        record.items.try_emplace("PBC", kUnknownCategory);
    return true;
}

}  // namespace quorvane
