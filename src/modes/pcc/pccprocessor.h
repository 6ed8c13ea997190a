#pragma once
// Paediatric critical care: an HRG per daily episode, with rules that run across the spell.

#include "modes/common/preparedmode.h"
#include "modes/pcc/pcchrg.h"

namespace quorvane {

struct PCCState : ValidatedState {
    PCCTables tables;
};

class PCCProcessor final : public PreparedMode<PCCState> {
public:
    PCCProcessor() : PreparedMode({"PCC", "Paediatric Critical Care (PCC)", 99, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool CheckAndValidate(Episode& episode) const;
};

}  // namespace quorvane
