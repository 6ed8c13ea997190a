#pragma once
// Grouping of a spell of several episodes as a whole: the spell record is assembled from the grouped
// episodes, and the dominant episode, the one that reports the spell, is chosen.

#include <cstdint>

#include "model/records.h"
#include "refdata/referencedata.h"

namespace quorvane {

// Appends the episodes' procedures to the spell's `Procedure` (episodes separated by "|", each run of
// blanks before a code kept as one blank) with the supplying episode of each element in `episodeRefs`,
// and their `ProcedureOld` to the spell's.
void AssembleSpellProcedures(Spell& spell);

class SpellGroupingStage {
public:
    // Lists "ProcHier", "DiagHier" and "PNCO".
    bool Prepare(const ReferenceData& data);

    // Chooses the dominant episode and writes the spell items, diagnoses, unbundled HRGs and sums on
    // the spell record. False when unprepared or when the spell has no episodes.
    bool Apply(Spell& spell) const;

private:
    // The episode that reports the spell so far, and the rank a primary diagnosis must pass to take it.
    struct Dominance {
        Episode* episode = nullptr;
        int32_t threshold = -1;
    };
    struct Totals {
        int32_t epiDur = 0;
        int32_t epiDurValue = 0;
        int32_t criticalCareDays = 0;
    };

    Dominance DominanceByProcedure(Spell& spell) const;
    static void CopyAdmissionAndDischarge(Spell& spell);
    Totals MergeEpisodes(Spell& spell, Dominance& dominance) const;
    static void Report(Spell& spell, Episode& dominant, const Totals& totals);

    const CodeList* procedureRanks_ = nullptr;
    const CodeList* diagnosisRanks_ = nullptr;
    const CodeList* pnco_ = nullptr;
    bool prepared_ = false;
};

}  // namespace quorvane
