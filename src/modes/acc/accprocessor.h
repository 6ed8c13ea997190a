#pragma once
// Adult critical care: one HRG and a day count per critical care period.

#include "modes/common/criticalcareprocessor.h"

namespace quorvane {

class ACCProcessor final : public CriticalCareProcessor {
public:
    ACCProcessor() : CriticalCareProcessor("ACC", "Adult Critical Care (ACC)", 1) {}

    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;

private:
    void AssignHRG(Episode& episode) const;

    const TriggerValueMap* hrgTable_ = nullptr;
};

}  // namespace quorvane
