#pragma once
// Neonatal critical care: an HRG per daily episode from the dominant activity code, after the
// mode has added activity codes of its own.

#include "modes/common/criticalcareprocessor.h"

namespace quorvane {

struct NCCState : CriticalCareState {
    const CodeList* hierarchy = nullptr;
    const TriggerValueMap* hrgTable = nullptr;
};

class NCCProcessor final : public CriticalCareProcessor<NCCState> {
public:
    NCCProcessor() : CriticalCareProcessor("NCC", "Neonatal Critical Care (NCC)", 99) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool CheckAndValidate(Episode& episode) const;
    void DeriveHRG(Episode& episode) const;
};

}  // namespace quorvane
