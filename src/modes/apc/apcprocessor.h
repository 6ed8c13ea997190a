#pragma once
// Admitted patient care: every episode is validated and grouped, then the spell, directly on its only
// episode or on a spell record assembled from all of them.

#include <cstdint>
#include <memory>

#include "modes/apc/bpstage.h"
#include "modes/apc/burnsstage.h"
#include "modes/apc/diagnosischeck.h"
#include "modes/apc/globalexceptionstage.h"
#include "modes/apc/pbcstage.h"
#include "modes/apc/spcstage.h"
#include "modes/apc/spellgroupingstage.h"
#include "modes/apc/traumastage.h"
#include "modes/apc/unbundledstage.h"
#include "modes/common/codedeletelogic.h"
#include "modes/common/combinationstep.h"
#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "modes/common/procedurecheck.h"
#include "modes/common/spellvalidator.h"
#include "refdata/ruleengine.h"

namespace quorvane {

struct APCState {
    std::unique_ptr<EpisodeValidator> episodeValidator;
    std::unique_ptr<SpellValidator> spellValidator;
    ApproachSiteLists approachSite;
    CodeDeleteLogic codeDelete;
    CombinationStep combination;
    UnbundledStage unbundled;
    SpcStage spc;
    BurnsStage burns;
    TraumaStage trauma;
    ProcedureCheck procedureCheck;
    GlobalExceptionStage globalException;
    DiagnosisCheck diagnosisCheck;
    PbcStage episodePbc{PbcStage::Key::PrimaryDiagnosis};
    SpellGroupingStage spellGrouping;
    const ReferenceData* data = nullptr;
    BpStage bp;
    PbcStage spellPbc{PbcStage::Key::SpellPDiag};
};

class APCProcessor final : public PreparedMode<APCState> {
public:
    APCProcessor() : PreparedMode({"APC", "Admitted Patient Care (APC)", 87, false}) {}

    // Always true: the outcome is in the records' success flags and errors.
    bool GroupSpell(Spell& spell) const override;

    // Upper-cases the codes and validates the episode; false when it cannot be grouped.
    bool PrepareEpisode(Episode& episode) const;

private:
    bool PrepareState(const ReferenceData& data) override;
    bool PrepareStages(const ReferenceData& data);
    void FillFieldLists();

    void GroupEpisode(Episode& episode) const;
    // The burns, procedure, global exception and diagnosis routes, then the choice among them.
    void ChooseHrg(ItemRecord& record) const;
    bool SpellValid(Spell& spell) const;
    void GroupOneEpisodeSpell(Spell& spell) const;
    void GroupWholeSpell(Spell& spell) const;
};

}  // namespace quorvane
