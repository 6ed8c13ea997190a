#pragma once
// Neonatal critical care: an HRG per daily episode from the dominant activity code, after the
// mode has added activity codes of its own.

#include "modes/common/preparedmode.h"

namespace quorvane {

struct NCCState : ValidatedState {
    const CodeList* hierarchy = nullptr;
    const TriggerValueMap* hrgTable = nullptr;
};

class NCCProcessor final : public PreparedMode<NCCState> {
public:
    NCCProcessor() : PreparedMode({"NCC", "Neonatal Critical Care (NCC)", 99, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool CheckAndValidate(Episode& episode) const;
    void DeriveHRG(Episode& episode) const;
};

}  // namespace quorvane
