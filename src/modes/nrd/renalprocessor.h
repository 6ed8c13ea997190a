#pragma once
// National renal dataset: one record, its HRG from the renal modality table.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct RenalState : ValidatedState {
    const TriggerValueMap* hrgTable = nullptr;
};

class RenalProcessor final : public PreparedMode<RenalState> {
public:
    RenalProcessor() : PreparedMode({"NRD", "National Renal Dataset (NRD)", 1, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareAndValidate(Episode& episode) const;
    void ApplyHrgTable(Episode& episode) const;
};

}  // namespace quorvane
