#pragma once
// Adult critical care: one HRG and a day count per critical care period.

#include "modes/common/criticalcareprocessor.h"

namespace quorvane {

struct ACCState : CriticalCareState {
    const TriggerValueMap* hrgTable = nullptr;
};

class ACCProcessor final : public CriticalCareProcessor<ACCState> {
public:
    ACCProcessor() : CriticalCareProcessor("ACC", "Adult Critical Care (ACC)", 1) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    void AssignHRG(Episode& episode) const;
};

}  // namespace quorvane
