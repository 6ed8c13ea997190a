#pragma once
// Non-admitted consultations: one attendance, its procedures combined and thinned out, unbundled HRGs,
// a core HRG by a fixed order of methods and an alternative HRG from the main specialty.

#include <memory>

#include "modes/common/codedeletelogic.h"
#include "modes/common/combinationstep.h"
#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "modes/common/procedurecheck.h"
#include "modes/nac/naccorehrgstage.h"
#include "modes/nac/nacunbundledstage.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct NACState : ValidatedState {
    CodeDeleteLogic deleteLogic;
    CombinationStep combinationStep;
    NACUnbundledStage unbundled;
    ProcedureCheck procedureCheck;
    NACCoreHrgStage coreHrg;
    const TriggerValueMap* alternatives = nullptr;
    // Taken last: set only when every step of Prepare found what it needs.
    const ReferenceData* data = nullptr;
};

class NACProcessor final : public PreparedMode<NACState> {
public:
    NACProcessor() : PreparedMode({"NAC", "Non-Admitted Consultations (NAC)", 1, true}) {}

    bool GroupSpell(Spell& spell) const override;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareAndValidate(Episode& episode) const;
    void GroupEpisode(Episode& episode, bool& spellOutcome) const;
    void DeriveAlternativeHrg(Episode& episode) const;
};

}  // namespace quorvane
