#pragma once
// National renal dataset: one record, its HRG from the renal modality table.

#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct RenalState {
    std::unique_ptr<EpisodeValidator> validator;
    ApproachSiteLists approachSite;
    const TriggerValueMap* hrgTable = nullptr;
};

class RenalProcessor final : public PreparedMode<RenalState> {
public:
    const char* GetCode() const override { return "NRD"; }
    const char* GetDescription() const override { return "National Renal Dataset (NRD)"; }
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareAndValidate(Episode& episode) const;
    void ApplyHrgTable(Episode& episode) const;
};

}  // namespace quorvane
