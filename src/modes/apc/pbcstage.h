#pragma once
// The category code `PBC`, from the primary diagnosis of an episode or the `PDiag` of a spell record.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class PbcStage {
public:
    enum class Key { PrimaryDiagnosis, SpellPDiag };

    explicit PbcStage(Key key) : key_(key) {}

    // Table "PBC1" with trigger field "ICD".
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Inserts `PBC` when absent, "PBC02U1" when nothing better is found. False when unprepared or
    // without a key.
    bool Apply(ItemRecord& record) const;

private:
    Key key_;
    const ApproachSiteLists* approachSite_ = nullptr;
    const TriggerValueMap* triggers_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
