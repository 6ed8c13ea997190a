#pragma once
// Paediatric critical care: an HRG per daily episode, with rules that run across the spell.

#include "modes/common/criticalcareprocessor.h"
#include "modes/pcc/pcchrg.h"

namespace quorvane {

struct PCCState : CriticalCareState {
    PCCTables tables;
};

class PCCProcessor final : public CriticalCareProcessor<PCCState> {
public:
    PCCProcessor() : CriticalCareProcessor("PCC", "Paediatric Critical Care (PCC)", 99) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool CheckAndValidate(Episode& episode) const;
};

}  // namespace quorvane
