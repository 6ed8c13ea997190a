#pragma once
// Emergency medicine: one attendance, its HRG chosen from every investigation and treatment pairing.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct EMState : ValidatedState {
    const TriggerValueMap* combinations = nullptr;
    const TriggerValueMap* patientGroups = nullptr;
};

class EMProcessor final : public PreparedMode<EMState> {
public:
    EMProcessor() : PreparedMode({"EM", "Emergency Medicine (EM)", 1, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareAndValidate(Episode& episode) const;
    void ChooseFromPairings(Episode& episode) const;
    void ApplyPatientGroup(Episode& episode) const;
};

}  // namespace quorvane
