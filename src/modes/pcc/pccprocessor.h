#pragma once
// Paediatric critical care: an HRG per daily episode, with rules that run across the spell.

#include "modes/common/criticalcareprocessor.h"
#include "modes/pcc/pcchrg.h"

namespace quorvane {

class PCCProcessor final : public CriticalCareProcessor {
public:
    PCCProcessor() : CriticalCareProcessor("PCC", "Paediatric Critical Care (PCC)", 99) {}

    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;

private:
    bool CheckAndValidate(Episode& episode) const;

    PCCTables tables_;
};

}  // namespace quorvane
