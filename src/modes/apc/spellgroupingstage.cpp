#include "modes/apc/spellgroupingstage.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/textliterals.h"
#include "modes/common/explanation.h"
#include "modes/common/stagesupport.h"

namespace quorvane {

namespace {

// Procedure ranks from this value on decide the dominant episode before any diagnosis.
constexpr int32_t kDecidingProcedureRank = 3;
// Threshold once the dominant episode is decided: diagnoses can no longer change it.
constexpr int32_t kDecided = 9999;

void CopyItem(ItemRecord& to, const ItemName& toName, ItemRecord& from, const ItemName& fromName) {
    to.SetItem(toName, from.Item(fromName));
}

void CopyItem(ItemRecord& to, ItemRecord& from, const ItemName& name) { CopyItem(to, name, from, name); }

}  // namespace

void AssembleSpellProcedures(Spell& spell) {
    TextList& procedures = spell.Array(item::Procedure);
    TextList& procedureOld = spell.Array(item::ProcedureOld);
    // Elements that the request put on the spell itself come from no episode.
    spell.episodeRefs.assign(procedures.size(), nullptr);
    // At most every episode's codes, a blank before each and a separator after each episode.
    std::size_t most = procedures.size();
    std::size_t oldCount = procedureOld.size();
    for (Episode& episode : spell.episodes) {
        most += 2 * episode.Array(item::Procedure).size() + 1;
        oldCount += episode.Array(item::ProcedureOld).size();
    }
    procedures.reserve(most);
    spell.episodeRefs.reserve(most);
    procedureOld.reserve(oldCount);
    for (std::size_t e = 0; e < spell.episodes.size(); ++e) {
        Episode& episode = spell.episodes[e];
        bool blankPending = false;
        for (const std::string& code : episode.Array(item::Procedure)) {
            if (code.empty()) {
                blankPending = true;
                continue;
            }
            if (blankPending) {
                procedures.emplace_back();
                spell.episodeRefs.push_back(&episode);
            }
            procedures.push_back(code);
            spell.episodeRefs.push_back(&episode);
            blankPending = false;
        }
        if (e + 1 < spell.episodes.size()) {
            procedures.emplace_back("|");
            spell.episodeRefs.push_back(&episode);
        }
        const TextList& old = episode.Array(item::ProcedureOld);
        procedureOld.insert(procedureOld.end(), old.begin(), old.end());
    }
}

bool SpellGroupingStage::Prepare(const ReferenceData& data) {
    procedureRanks_ = data.FindList("ProcHier");
    diagnosisRanks_ = data.FindList("DiagHier");
    pnco_ = data.FindList("PNCO");
    prepared_ = procedureRanks_ != nullptr && diagnosisRanks_ != nullptr && pnco_ != nullptr;
    return prepared_;
}

// The dominant episode as the procedures decide it: the supplier of the highest-ranked procedure, once
// its rank decides; the first episode when it has a trauma HRG.
SpellGroupingStage::Dominance SpellGroupingStage::DominanceByProcedure(Spell& spell) const {
    Dominance dominance;
    const TextList& procedures = spell.Array(item::Procedure);
    // Elements that the spell itself holds come from no episode and do not count.
    const RankedCode best = HighestRanked(procedures, *procedureRanks_, -1, [&](std::size_t i) {
        return i < spell.episodeRefs.size() && spell.episodeRefs[i] != nullptr;
    });
    if (best.rank >= kDecidingProcedureRank) dominance = {spell.episodeRefs[best.position], kDecided};
    Episode& first = spell.episodes.front();
    if (const std::string* trauma = first.FindItem(item::TraumaHRG); trauma != nullptr && !trauma->empty())
        dominance = {&first, kDecided};
    return dominance;
}

void SpellGroupingStage::CopyAdmissionAndDischarge(Spell& spell) {
    Episode& first = spell.episodes.front();
    CopyItem(spell, first, item::ADMIMETH);
    CopyItem(spell, first, item::ADMISORC);
    CopyItem(spell, item::PSSCLASSPAT, first, item::CLASSPAT);
    CopyItem(spell, item::PSSAge, first, item::Age);
    Episode& last = spell.episodes.back();
    CopyItem(spell, last, item::DISMETH);
    CopyItem(spell, last, item::DISDEST);
}

// The episodes' unbundled HRGs and diagnoses gathered on the spell, the dominant episode's diagnoses
// first; a primary diagnosis that ranks above the threshold makes its episode the dominant one.
SpellGroupingStage::Totals SpellGroupingStage::MergeEpisodes(Spell& spell, Dominance& dominance) const {
    TextList& diagnoses = spell.Array(item::Diagnosis);
    TextList& unbundled = spell.Array(item::UnbundledHRG);
    Totals totals;
    bool blankPnco = false;
    for (Episode& episode : spell.episodes) {
        if (const TextList* entries = episode.FindArray(item::UnbundledHRG)) {
            const std::size_t collected = unbundled.size();
            unbundled.insert(unbundled.end(), entries->begin(), entries->end());
            ExplainElements(spell, Stage::SpellGrouping, item::UnbundledHRG, unbundled, collected);
        }

        const TextList& episodeDiagnoses = episode.Array(item::Diagnosis);
        if (episodeDiagnoses.empty()) {
            if (diagnoses.empty()) diagnoses.emplace_back();
        } else {
            const int32_t* rank =
                dominance.threshold < kDecided ? diagnosisRanks_->Find(episodeDiagnoses.front()) : nullptr;
            if (rank != nullptr && *rank > dominance.threshold) dominance = {&episode, *rank};
            const auto at = &episode == dominance.episode ? diagnoses.begin() : diagnoses.end();
            diagnoses.insert(at, episodeDiagnoses.begin(), episodeDiagnoses.end());
        }

        // One episode without a PNCO diagnosis makes every PNCO diagnosis of the spell go.
        if (!blankPnco && std::none_of(episodeDiagnoses.begin(), episodeDiagnoses.end(),
                                       [&](const std::string& code) { return pnco_->Contains(code); }))
            blankPnco = true;

        totals.epiDur = WrapAdd(totals.epiDur, PrefixInt(episode.Item(item::EpiDur)));
        totals.epiDurValue = WrapAdd(totals.epiDurValue, PrefixInt(episode.Item(item::EpiDurValue)));
        totals.criticalCareDays = WrapAdd(totals.criticalCareDays, PrefixInt(episode.Item(item::CRITICALCAREDAYS)));
    }
    for (std::size_t i = 0; i < diagnoses.size(); ++i) {
        if (i != 0 && diagnoses[i] == diagnoses.front())
            diagnoses[i].clear();
        else if (blankPnco && pnco_->Contains(diagnoses[i]))
            diagnoses[i].clear();
    }
    return totals;
}

void SpellGroupingStage::Report(Spell& spell, Episode& dominant, const Totals& totals) {
    dominant.SetItem(item::SpellReportFlag, "1");
    Explain(dominant, Stage::SpellGrouping, item::SpellReportFlag, "1");
    for (const ItemName& name : {item::Age, item::SEX, item::CLASSPAT, item::MAINSPEF, item::TRETSPEF})
        CopyItem(spell, dominant, name);
    // An optional item: a dominant episode without it leaves the spell without it.
    if (const std::string* neonatalCare = dominant.FindItem(item::NEOCARE)) spell.SetItem(item::NEOCARE, *neonatalCare);

    const TextList& dominantDiagnoses = dominant.Array(item::Diagnosis);
    if (!dominantDiagnoses.empty() && spell.items.try_emplace(item::PDiag, dominantDiagnoses[0]).second)
        Explain(spell, Stage::SpellGrouping, item::PDiag, dominantDiagnoses[0]);
    if (dominantDiagnoses.size() >= 2 && spell.items.try_emplace(item::SDiag, dominantDiagnoses[1]).second)
        Explain(spell, Stage::SpellGrouping, item::SDiag, dominantDiagnoses[1]);

    Explain(spell, Stage::SpellGrouping, item::EpiDur, spell.SetItem(item::EpiDur, std::to_string(totals.epiDur)));
    spell.SetItem(item::SpellEpiDurValue, std::to_string(totals.epiDurValue));
    Explain(spell, Stage::SpellGrouping, item::CRITICALCAREDAYS,
            spell.SetItem(item::CRITICALCAREDAYS, std::to_string(totals.criticalCareDays)));
    const std::string* classification = spell.FindItem(item::CLASSPAT);
    const bool reportsOneDay = totals.epiDur == 0 && classification != nullptr && *classification == "1"sv;
    spell.SetItem(item::SpellReportingEpiDur, reportsOneDay ? "1"sv : spell.Item(item::EpiDur));
}

bool SpellGroupingStage::Apply(Spell& spell) const {
    if (!prepared_) return false;
    if (spell.episodes.empty()) {
        spell.AddError(MakeError("SPELL", "Zero episode spell", MessageCode::CustomText, ErrorSection::Episode));
        return false;
    }
    Dominance dominance = DominanceByProcedure(spell);
    CopyAdmissionAndDischarge(spell);
    const Totals totals = MergeEpisodes(spell, dominance);
    Report(spell, dominance.episode != nullptr ? *dominance.episode : spell.episodes.front(), totals);
    return true;
}

}  // namespace quorvane
