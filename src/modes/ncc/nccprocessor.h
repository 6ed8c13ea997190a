#pragma once
// Neonatal critical care: an HRG per daily episode from the dominant activity code, after the
// mode has added activity codes of its own.

#include "modes/criticalcareprocessor.h"

namespace quorvane {

class NCCProcessor final : public CriticalCareProcessor {
public:
    const char* GetCode() const override { return "NCC"; }
    const char* GetDescription() const override { return "Neonatal Critical Care (NCC)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 99; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool CheckAndValidate(Episode& episode) const;
    void DeriveHRG(Episode& episode) const;

    const CodeList* hierarchy_ = nullptr;
    const TriggerValueMap* hrgTable_ = nullptr;
};

}  // namespace quorvane
