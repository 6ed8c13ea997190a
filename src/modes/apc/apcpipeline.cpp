#include <algorithm>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/textliterals.h"
#include "base/uppercase.h"
#include "modes/apc/apcprocessor.h"
#include "modes/apc/derivediagnosiscc.h"
#include "modes/apc/derivepatientsummary.h"
#include "modes/apc/selecthrg.h"
#include "modes/common/explanation.h"

namespace quorvane {

namespace {

void MarkUngroupable(ItemRecord& record) {
    record.SetItem(item::HRG, kErrorHrg);
    Explain(record, Stage::Ungroupable, item::HRG, kErrorHrg);
    record.SetItem(item::GroupingMethodFlag, "U");
    Explain(record, Stage::Ungroupable, item::GroupingMethodFlag, "U");
}

// Spell-level items that only a missing value lets in.
void InsertSpellItem(ItemRecord& record, const ItemName& name, std::string_view value) {
    if (record.items.try_emplace(name, value).second) Explain(record, Stage::SpellGrouping, name, value);
}

void ReportSpell(ItemRecord& record, std::string_view flag) {
    record.SetItem(item::SpellReportFlag, flag);
    Explain(record, Stage::SpellReport, item::SpellReportFlag, flag);
}

void CopySpellSsc(ItemRecord& record) {
    ExplainElements(record, Stage::SSC, item::SpellSSC, record.Array(item::SpellSSC) = record.Array(item::SSC));
}

bool Grouped(ItemRecord& record) { return record.Item(item::HRG) != kErrorHrg; }

// The duration less the critical care, rehabilitation and palliative care days, never below 0.
int32_t NetDuration(ItemRecord& episode) {
    int32_t days = PrefixInt(episode.Item(item::EpiDur));
    for (const ItemName& part : {item::CRITICALCAREDAYS, item::REHABILITATIONDAYS, item::SPCDAYS})
        days = WrapSub(days, PrefixInt(episode.Item(part)));
    return std::max(days, 0);
}

// Coding errors of the primary diagnosis and the dominant procedure are reported on the episodes;
// the spell record does not repeat them.
bool EpisodeLevelCodingError(const GroupingError& error) {
    switch (error.messageCode) {
        case MessageCode::UZ01:
        case MessageCode::UZ02:
        case MessageCode::UZ03:
        case MessageCode::UZ04:
        case MessageCode::UZ05:
        case MessageCode::UZ06:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool APCProcessor::PrepareEpisode(Episode& episode) const {
    if (!prepared_.episodeValidator) return false;
    bool ok = true;
    if (episode.IsBlank(item::Id)) {
        episode.AddError(MakeError("Id", "", MessageCode::Blank, ErrorSection::Episode));
        ok = false;
    }
    const TextList* diagnoses = episode.FindArray(item::Diagnosis);
    if (diagnoses != nullptr && !diagnoses->empty() && !diagnoses->front().empty()) {
        ToUpperEach(episode.Array(item::Diagnosis));
    } else {
        episode.Array(item::Diagnosis);
        episode.AddError(MakeIndexedError("Diagnosis", "", 0, MessageCode::Blank, ErrorSection::Episode));
        ok = false;
    }
    ToUpperEach(episode.Array(item::Procedure));
    return prepared_.episodeValidator->Validate(episode) && ok;
}

void APCProcessor::GroupEpisode(Episode& episode) const {
    const APCState& p = prepared_;
    const bool prepared = PrepareEpisode(episode);
    ReportSpell(episode, "0");
    if (episode.FindArray(item::ProcedureOld) == nullptr) {
        TextList received = episode.Array(item::Procedure);
        episode.arrayItems.emplace(item::ProcedureOld, std::move(received));
    }
    episode.SetItem(item::EpiDurValue, episode.Item(item::EpiDur));
    const int32_t net = NetDuration(episode);
    const std::string& duration = episode.SetItem(item::EpiDur, std::to_string(net));
    Explain(episode, Stage::Duration, item::EpiDur, duration);

    TextList& durations = episode.Array(item::EpiDurArray);
    durations.reserve(durations.size() + 4);
    durations.push_back(duration);
    durations.push_back(episode.Item(item::CRITICALCAREDAYS));
    durations.push_back(episode.Item(item::REHABILITATIONDAYS));
    const std::string& palliativeDays = episode.Item(item::SPCDAYS);
    durations.push_back(palliativeDays.empty() ? "0" : palliativeDays);

    // An ordinary admission of no net duration still reports one day.
    const std::string* classification = episode.FindItem(item::CLASSPAT);
    episode.SetItem(item::ReportingEpiDur,
                    net == 0 && classification != nullptr && *classification == "1"sv ? "1"sv : duration);

    DeriveDiagnosisCC(episode);
    p.combination.Apply(episode);
    const bool unbundled = p.unbundled.Apply(episode);
    p.spc.Apply(episode);
    p.trauma.Apply(episode);
    ChooseHrg(episode);
    p.episodePbc.Apply(episode);

    episode.success = unbundled && prepared && episode.errors.empty();
    if (!episode.success) MarkUngroupable(episode);
}

void APCProcessor::ChooseHrg(ItemRecord& record) const {
    const APCState& p = prepared_;
    p.burns.Apply(record);
    p.procedureCheck.Apply(record);
    p.globalException.Apply(record);
    p.diagnosisCheck.Apply(record);
    SelectHrg(record);
}

bool APCProcessor::SpellValid(Spell& spell) const {
    const bool episodesGrouped = std::all_of(spell.episodes.begin(), spell.episodes.end(),
                                             [](const Episode& episode) { return episode.success; });
    // The spell checks always run, so that their errors are reported even after an episode failed.
    const bool spellChecked = prepared_.spellValidator && prepared_.spellValidator->ValidateSpell(spell);
    return episodesGrouped && spellChecked;
}

void APCProcessor::GroupOneEpisodeSpell(Spell& spell) const {
    Episode& episode = spell.episodes.front();
    const bool valid = SpellValid(spell);
    spell.outputRecord = &episode;
    ReportSpell(episode, "1");
    InsertSpellItem(episode, item::EpiCount, "1");
    if (std::string& criticalCareDays = episode.Item(item::CRITICALCAREDAYS); criticalCareDays.empty()) {
        criticalCareDays = "0";
        Explain(episode, Stage::SpellGrouping, item::CRITICALCAREDAYS, criticalCareDays);
    }
    const TextList& diagnoses = episode.Array(item::Diagnosis);
    if (!diagnoses.empty()) InsertSpellItem(episode, item::PDiag, diagnoses[0]);
    if (diagnoses.size() >= 2) InsertSpellItem(episode, item::SDiag, diagnoses[1]);
    if (Grouped(episode)) {
        CopySpellSsc(episode);
        prepared_.bp.ApplyOnReceived(episode);
    }
    episode.SetItem(item::PSSCLASSPAT, episode.Item(item::CLASSPAT));
    episode.SetItem(item::PSSAge, episode.Item(item::Age));
    episode.SetItem(item::SpellReportingEpiDur, episode.Item(item::ReportingEpiDur));
    episode.SetItem(item::SpellEpiDurValue, episode.Item(item::EpiDurValue));
    if (!valid) MarkUngroupable(episode);
    DerivePatientSummary(episode);
    episode.success = Grouped(episode);
    spell.success = episode.success;
}

void APCProcessor::GroupWholeSpell(Spell& spell) const {
    const APCState& p = prepared_;
    InsertSpellItem(spell, item::EpiCount, std::to_string(spell.episodes.size()));
    const bool valid = SpellValid(spell);
    AssembleSpellProcedures(spell);
    p.combination.Apply(spell);
    p.spellGrouping.Apply(spell);
    DeriveDiagnosisCC(spell);
    if (!spell.episodes.empty() && spell.episodes.front().HasItem(item::TraumaHRG)) p.trauma.Apply(spell);
    ChooseHrg(spell);
    p.spellPbc.Apply(spell);
    spell.errors.erase(std::remove_if(spell.errors.begin(), spell.errors.end(), EpisodeLevelCodingError),
                       spell.errors.end());
    DerivePatientSummary(*spell.outputRecord);
    if (!valid) MarkUngroupable(spell);
    if (Grouped(spell)) {
        CopySpellSsc(spell);
        p.bp.ApplyOnReceived(spell);
    }
    spell.success = Grouped(spell);
}

bool APCProcessor::GroupSpell(Spell& spell) const {
    for (Episode& episode : spell.episodes) GroupEpisode(episode);
    if (spell.episodes.size() == 1)
        GroupOneEpisodeSpell(spell);
    else
        GroupWholeSpell(spell);
    return true;
}

}  // namespace quorvane
