#pragma once
// Adult critical care: one HRG and a day count per critical care period.

#include "modes/criticalcareprocessor.h"

namespace quorvane {

class ACCProcessor final : public CriticalCareProcessor {
public:
    const char* GetCode() const override { return "ACC"; }
    const char* GetDescription() const override { return "Adult Critical Care (ACC)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    void AssignHRG(Episode& episode) const;

    const TriggerValueMap* hrgTable_ = nullptr;
};

}  // namespace quorvane
