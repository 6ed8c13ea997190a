#include "modes/apc/pbcstage.h"

#include <string>
#include <string_view>

#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

constexpr std::string_view kUnknownCategory = "PBC02U1";

// A category the request brought is kept.
void SetUnknownCategory(ItemRecord& record) {
    if (record.items.try_emplace(item::PBC, kUnknownCategory).second)
        Explain(record, Stage::PBC, item::PBC, kUnknownCategory);
}

const std::string& KeyOf(ItemRecord& record, PbcStage::Key key) {
    static const std::string kNone;
    if (key == PbcStage::Key::SpellPDiag) return record.Item(item::PDiag);
    const TextList& diagnoses = record.Array(item::Diagnosis);
    return diagnoses.empty() ? kNone : diagnoses.front();
}

}  // namespace

bool PbcStage::Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data) {
    approachSite_ = &approachSite;
    triggers_ = data.FindTriggers("PBC1", "ICD");
    prepared_ = triggers_ != nullptr;
    return prepared_;
}

bool PbcStage::Apply(ItemRecord& record) const {
    const std::string& key = KeyOf(record, key_);
    if (key.empty() || !prepared_) {
        SetUnknownCategory(record);
        return false;
    }
    const OutcomeRef match = MatchTrigger(*approachSite_, record, *triggers_, key, false, Stage::PBC, item::PBC);
    if (!match) {
        SetUnknownCategory(record);
        return true;
    }
    const auto [category, added] = record.items.try_emplace(item::PBC, "PBC" + match.outcome->output);
    if (added) ExplainMatch(record, Stage::PBC, item::PBC, *category, match, key);
    return true;
}

}  // namespace quorvane
