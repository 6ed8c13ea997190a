#pragma once
// Neonatal critical care: an HRG per daily episode from the dominant activity code, after the
// mode has added activity codes of its own.

#include "modes/common/criticalcareprocessor.h"

namespace quorvane {

class NCCProcessor final : public CriticalCareProcessor {
public:
    NCCProcessor() : CriticalCareProcessor("NCC", "Neonatal Critical Care (NCC)", 99) {}

    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;

private:
    bool CheckAndValidate(Episode& episode) const;
    void DeriveHRG(Episode& episode) const;

    const CodeList* hierarchy_ = nullptr;
    const TriggerValueMap* hrgTable_ = nullptr;
};

}  // namespace quorvane
