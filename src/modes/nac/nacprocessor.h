#pragma once
// Non-admitted consultations: one attendance, its procedures combined and thinned out, unbundled HRGs,
// a core HRG by a fixed order of methods and an alternative HRG from the main specialty.

#include <memory>

#include "modes/common/codedeletelogic.h"
#include "modes/common/combinationstep.h"
#include "modes/common/episodevalidator.h"
#include "modes/common/imodeprocessor.h"
#include "modes/common/procedurecheck.h"
#include "modes/nac/naccorehrgstage.h"
#include "modes/nac/nacunbundledstage.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class NACProcessor final : public ModeProcessor {
public:
    NACProcessor() = default;
    // The stages point at this object's members.
    NACProcessor(const NACProcessor&) = delete;
    NACProcessor& operator=(const NACProcessor&) = delete;

    const char* GetCode() const override { return "NAC"; }
    const char* GetDescription() const override { return "Non-Admitted Consultations (NAC)"; }
    bool Prepare(const ReferenceData& data) override;
    bool GroupSpell(Spell& spell) const override;
    int32_t GetMaxEpisodes() const override { return 1; }
    bool GetHideSpellOutput() const override { return true; }

private:
    bool PrepareAndValidate(Episode& episode) const;
    void GroupEpisode(Episode& episode, bool& spellOutcome) const;
    void DeriveAlternativeHrg(Episode& episode) const;

    std::unique_ptr<EpisodeValidator> validator_;
    CodeDeleteLogic deleteLogic_;
    ApproachSiteLists approachSite_;
    CombinationStep combinationStep_;
    NACUnbundledStage unbundled_;
    ProcedureCheck procedureCheck_;
    NACCoreHrgStage coreHrg_;
    const TriggerValueMap* alternatives_ = nullptr;
    // Taken last: set only when every step of Prepare found what it needs.
    const ReferenceData* data_ = nullptr;
};

}  // namespace quorvane
