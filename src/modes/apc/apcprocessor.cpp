#include "modes/apc/apcprocessor.h"

#include <iterator>

namespace quorvane {

namespace {

// The three day counts share the duration list.
constexpr DeclaredField kEpisodeFields[] = {
    {"Age", "Age", false, "0"},
    {"SEX", "SEX", false},
    {"ADMISORC", "ADMISORC", false},
    {"ADMIMETH", "ADMIMETH", false},
    {"DISDEST", "DISDEST", false},
    {"DISMETH", "DISMETH", false},
    {"MAINSPEF", "MAINSPEF", false},
    {"TRETSPEF", "TRETSPEF", false},
    {"NEOCARE", "NEOCARE", true},
    {"Diagnosis", "ICD", true},
    {"Procedure", "OPCS", true},
    {"EpiDur", "EpiDur", false, "0", "", "EpiDurV"},
    {"CLASSPAT", "CLASSPAT", false},
    {"CRITICALCAREDAYS", "EpiDur", true, "0"},
    {"REHABILITATIONDAYS", "EpiDur", true, "0"},
    {"SPCDAYS", "EpiDur", true, "0"},
    {"Id", "EPIORDER", true},
    {"PROCODET", "", false},
};
constexpr DeclaredField kSpellFields[] = {{"Id", "", false}};

constexpr ItemName kConsistentItems[] = {item::SEX, item::CLASSPAT, item::ADMIMETH, item::ADMISORC};

constexpr const char* kInputEpisodeFields[] = {
    "PROCODET", "Age",      "SEX",     "CLASSPAT", "ADMISORC",  "ADMIMETH",  "DISDEST",          "DISMETH",
    "EpiDur",   "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS",
    "SPCDAYS"};
constexpr const char* kOutputSpellFields[] = {"HRG",   "GroupingMethodFlag", "DGVP",     "PDiag",
                                              "SDiag", "EpiCount",           "EpiDur",   "CRITICALCAREDAYS",
                                              "PBC",   "UnbundledHRG",       "SpellSSC", "BP"};
constexpr const char* kOutputEpisodeFields[] = {"HRG",    "GroupingMethodFlag", "DGVP",         "PBC",
                                                "EpiDur", "SpellReportFlag",    "UnbundledHRG", "SSC"};

template <std::size_t N>
void Fill(FieldList& list, const char* const (&names)[N]) {
    list.assign(std::begin(names), std::end(names));
}

}  // namespace

bool APCProcessor::PrepareState(const ReferenceData& data) {
    // A validation list that the data lack only drops its rule; preparation goes on.
    prepared_.episodeValidator = std::make_unique<EpisodeValidator>(data.validationLists, kEpisodeFields);
    prepared_.spellValidator = std::make_unique<SpellValidator>(data.validationLists, kSpellFields);
    prepared_.spellValidator->consistencyItems.assign(std::begin(kConsistentItems), std::end(kConsistentItems));

    if (!PrepareStages(data)) return false;
    FillFieldLists();
    return true;
}

bool APCProcessor::PrepareStages(const ReferenceData& data) {
    APCState& p = prepared_;
    const ApproachSiteLists& approachSite = p.approachSite;
    if (!LoadApproachSite(data, p.approachSite)) return false;
    if (!p.codeDelete.Prepare(data)) return false;
    if (!p.combination.Prepare(approachSite, p.codeDelete, data)) return false;
    if (!p.unbundled.Prepare(approachSite, p.codeDelete, data)) return false;
    if (!p.spc.Prepare(approachSite, data)) return false;
    if (!p.burns.Prepare(approachSite, data)) return false;
    if (!p.trauma.Prepare(approachSite, data)) return false;
    if (!p.procedureCheck.Prepare(approachSite, data)) return false;
    if (!p.globalException.Prepare(approachSite, data)) return false;
    if (!p.diagnosisCheck.Prepare(approachSite, data)) return false;
    if (!p.episodePbc.Prepare(approachSite, data)) return false;
    if (!p.spellGrouping.Prepare(data)) return false;
    p.data = &data;
    if (!p.bp.Prepare(approachSite, data)) return false;
    return p.spellPbc.Prepare(approachSite, data);
}

void APCProcessor::FillFieldLists() {
    // This mode takes no spell-level input.
    Fill(fields_.inputEpisode, kInputEpisodeFields);
    Fill(fields_.outputSpell, kOutputSpellFields);
    Fill(fields_.outputEpisode, kOutputEpisodeFields);
}

}  // namespace quorvane
