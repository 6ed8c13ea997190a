#include "modes/apc/spellgroupingstage.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/textliterals.h"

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

bool SpellGroupingStage::Apply(Spell& spell) const {
    if (!prepared_) return false;
    if (spell.episodes.empty()) {
        spell.AddError(MakeError("SPELL", "Zero episode spell", MessageCode::CustomText, ErrorSection::Episode));
        return false;
    }
    const TextList& procedures = spell.Array(item::Procedure);
    TextList& diagnoses = spell.Array(item::Diagnosis);
    TextList& unbundled = spell.Array(item::UnbundledHRG);
    Episode& first = spell.episodes.front();

    Episode* dominant = nullptr;
    int32_t threshold = -1;
    {
        int32_t best = -1;
        Episode* candidate = nullptr;
        const std::size_t referenced = std::min(procedures.size(), spell.episodeRefs.size());
        for (std::size_t i = 0; i < referenced; ++i) {
            Episode* supplier = spell.episodeRefs[i];
            if (supplier == nullptr) continue;
            const int32_t* rank = procedureRanks_->Find(procedures[i]);
            if (rank != nullptr && *rank > best) {
                best = *rank;
                candidate = supplier;
            }
        }
        if (best >= kDecidingProcedureRank) {
            dominant = candidate;
            threshold = kDecided;
        }
    }

    CopyItem(spell, first, item::ADMIMETH);
    CopyItem(spell, first, item::ADMISORC);
    CopyItem(spell, item::PSSCLASSPAT, first, item::CLASSPAT);
    CopyItem(spell, item::PSSAge, first, item::Age);

    if (const std::string* trauma = first.FindItem(item::TraumaHRG); trauma != nullptr && !trauma->empty()) {
        dominant = &first;
        threshold = kDecided;
    }

    bool blankPnco = false;
    int32_t epiDur = 0;
    int32_t epiDurValue = 0;
    int32_t criticalCareDays = 0;
    for (Episode& episode : spell.episodes) {
        if (const TextList* entries = episode.FindArray(item::UnbundledHRG))
            unbundled.insert(unbundled.end(), entries->begin(), entries->end());

        const TextList& episodeDiagnoses = episode.Array(item::Diagnosis);
        if (episodeDiagnoses.empty()) {
            if (diagnoses.empty()) diagnoses.emplace_back();
        } else {
            const int32_t* rank = threshold < kDecided ? diagnosisRanks_->Find(episodeDiagnoses.front()) : nullptr;
            if (rank != nullptr && *rank > threshold) {
                threshold = *rank;
                dominant = &episode;
            }
            const auto at = &episode == dominant ? diagnoses.begin() : diagnoses.end();
            diagnoses.insert(at, episodeDiagnoses.begin(), episodeDiagnoses.end());
        }

        // One episode without a PNCO diagnosis makes every PNCO diagnosis of the spell go.
        if (!blankPnco && std::none_of(episodeDiagnoses.begin(), episodeDiagnoses.end(),
                                       [&](const std::string& code) { return pnco_->Contains(code); }))
            blankPnco = true;

        epiDur = WrapAdd(epiDur, PrefixInt(episode.Item(item::EpiDur)));
        epiDurValue = WrapAdd(epiDurValue, PrefixInt(episode.Item(item::EpiDurValue)));
        criticalCareDays = WrapAdd(criticalCareDays, PrefixInt(episode.Item(item::CRITICALCAREDAYS)));
    }
    if (dominant == nullptr) dominant = &first;

    dominant->SetItem(item::SpellReportFlag, "1");
    for (const ItemName& name : {item::Age, item::SEX, item::CLASSPAT, item::MAINSPEF, item::TRETSPEF})
        CopyItem(spell, *dominant, name);
    // An optional item: a dominant episode without it leaves the spell without it.
    if (const std::string* neonatalCare = dominant->FindItem(item::NEOCARE))
        spell.SetItem(item::NEOCARE, *neonatalCare);

    const TextList& dominantDiagnoses = dominant->Array(item::Diagnosis);
    if (!dominantDiagnoses.empty()) spell.items.try_emplace(item::PDiag, dominantDiagnoses[0]);
    if (dominantDiagnoses.size() >= 2) spell.items.try_emplace(item::SDiag, dominantDiagnoses[1]);

    Episode& last = spell.episodes.back();
    CopyItem(spell, last, item::DISMETH);
    CopyItem(spell, last, item::DISDEST);

    for (std::size_t i = 0; i < diagnoses.size(); ++i) {
        if (i != 0 && diagnoses[i] == diagnoses.front())
            diagnoses[i].clear();
        else if (blankPnco && pnco_->Contains(diagnoses[i]))
            diagnoses[i].clear();
    }

    spell.SetItem(item::EpiDur, std::to_string(epiDur));
    spell.SetItem(item::SpellEpiDurValue, std::to_string(epiDurValue));
    spell.SetItem(item::CRITICALCAREDAYS, std::to_string(criticalCareDays));
    const std::string* classification = spell.FindItem(item::CLASSPAT);
    const bool reportsOneDay = epiDur == 0 && classification != nullptr && *classification == "1"sv;
    spell.SetItem(item::SpellReportingEpiDur, reportsOneDay ? "1"sv : spell.Item(item::EpiDur));
    return true;
}

}  // namespace quorvane
