#pragma once
// Emergency medicine: one attendance, its HRG chosen from every investigation and treatment pairing.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct EMState {
    std::unique_ptr<EpisodeValidator> validator;
    ApproachSiteLists approachSite;
    const TriggerValueMap* combinations = nullptr;
    const TriggerValueMap* patientGroups = nullptr;
};

class EMProcessor final : public PreparedMode<EMState> {
public:
    const char* GetCode() const override { return "EM"; }
    const char* GetDescription() const override { return "Emergency Medicine (EM)"; }
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareAndValidate(Episode& episode) const;
    void ChooseFromPairings(Episode& episode) const;
    void ApplyPatientGroup(Episode& episode) const;
};

}  // namespace quorvane
