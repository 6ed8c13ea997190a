#pragma once
// National renal dataset: one record, its HRG from the renal modality table.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/imodeprocessor.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class RenalProcessor final : public ModeProcessor {
public:
    const char* GetCode() const override { return "NRD"; }
    const char* GetDescription() const override { return "National Renal Dataset (NRD)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool PrepareAndValidate(Episode& episode) const;
    void ApplyHrgTable(Episode& episode) const;

    std::unique_ptr<EpisodeValidator> validator_;
    ApproachSiteLists approachSite_;
    const TriggerValueMap* hrgTable_ = nullptr;
};

}  // namespace quorvane
