#pragma once
// Adult critical care: one HRG and a day count per critical care period.

#include "modes/common/preparedmode.h"

namespace quorvane {

struct ACCState : ValidatedState {
    const TriggerValueMap* hrgTable = nullptr;
};

class ACCProcessor final : public PreparedMode<ACCState> {
public:
    ACCProcessor() : PreparedMode({"ACC", "Adult Critical Care (ACC)", 1, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    void AssignHRG(Episode& episode) const;
};

}  // namespace quorvane
