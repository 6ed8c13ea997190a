#pragma once
// Paediatric critical care: an HRG per daily episode, with rules that run across the spell.

#include "modes/criticalcareprocessor.h"
#include "modes/pcc/pcchrg.h"

namespace quorvane {

class PCCProcessor final : public CriticalCareProcessor {
public:
    const char* GetCode() const override { return "PCC"; }
    const char* GetDescription() const override { return "Paediatric Critical Care (PCC)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 99; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool CheckAndValidate(Episode& episode) const;

    PCCTables tables_;
};

}  // namespace quorvane
