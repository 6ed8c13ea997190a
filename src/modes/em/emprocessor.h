#pragma once
// Emergency medicine: one attendance, its HRG chosen from every investigation and treatment pairing.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/imodeprocessor.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class EMProcessor final : public ModeProcessor {
public:
    const char* GetCode() const override { return "EM"; }
    const char* GetDescription() const override { return "Emergency Medicine (EM)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool PrepareAndValidate(Episode& episode) const;
    void ChooseFromPairings(Episode& episode) const;
    void ApplyPatientGroup(Episode& episode) const;

    std::unique_ptr<EpisodeValidator> validator_;
    ApproachSiteLists approachSite_;
    const TriggerValueMap* combinations_ = nullptr;
    const TriggerValueMap* patientGroups_ = nullptr;
};

}  // namespace quorvane
