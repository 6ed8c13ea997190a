#include "quorvane/refdata/moderequirements.h"

namespace quorvane::host {
namespace {

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

const std::vector<TriggerNeed>& UnbundledFamilies() {
    static const std::vector<TriggerNeed> families = {{"Uassess", "OPCS"},  {"UChem1", "OPCS"}, {"UChem2", "OPCS"},
                                                      {"UDrugs", "OPCS"},   {"URad", "OPCS"},   {"URadiot1", "OPCS"},
                                                      {"URadiot2", "OPCS"}, {"Urehab", "OPCS"}, {"URenal", "OPCS"}};
    return families;
}

std::vector<TriggerNeed> With(std::vector<TriggerNeed> first, const std::vector<TriggerNeed>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

}  // namespace

const std::vector<ModeRequirements>& AllModeRequirements() {
    static const std::vector<ModeRequirements> modes = {
        {"ACC", {"Approach", "Site"}, {{"ACC1", "ACC_CCUF"}}, {"ACC_CCUF", "ACCDays"}},
        {"APC",
         {"Approach", "Site", "MTPH", "ProcHier", "DiagHier", "PNCO"},
         With(UnbundledFamilies(), {{"UNPCC", "TRETSPEF", nullptr, true},
                                    {"USPC1", "TRETSPEF"},
                                    {"USPC3", "SPC"},
                                    {"Core7", "Default", "0"},
                                    {"Core3", "HRG6"},
                                    {"Core4", "ICD"},
                                    {"Core4", "OPCS"},
                                    {"Core1", "OPCS"},
                                    {"Core5", "Default", "0"},
                                    {"Core1", "ICD"},
                                    {"PBC1", "ICD"},
                                    {"ABP1", "HRG7"}}),
         {"Age", "SEX", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "MAINSPEF", "TRETSPEF", "NEOCARE", "ICD", "OPCS",
          "EpiDur", "CLASSPAT", "EPIORDER"}},
        {"EM",
         {"Approach", "Site"},
         {{"EM", "Combination"}, {"EM", "AEPatGroup"}},
         {"Invest", "Treat", "Age", "AEPatGroup"}},
        {"NAC",
         {"Approach", "Site", "ProcHier"},
         With(UnbundledFamilies(),
              {{"USPC2", "TRETSPEF"}, {"Core1", "OPCS"}, {"Core5", "Default"}, {"Core6", "MAINSPEF"}}),
         {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "OPCS"}},
        {"NCC",
         {"Approach", "Site", "NCCHier"},
         {{"NCC1", "CCAC"}},
         {"DISMETH", "Age_days", "CCAC", "NCC_CCUF", "PerWtBand", "GestLen"}},
        {"NRD",
         {"Approach", "Site"},
         {{"Renal", "RenalMod"}},
         {"Age", "RenalMod", "RenalSite", "RenalAccess", "RenalBBV"}},
        {"PCC",
         {"Approach", "Site", "PCCHier"},
         {{"PCC1", "CCAC"}, {"PCC2", "HRG6"}},
         {"PCC_CCUF", "CCAC", "DISMETH", "ICD", "OPCS"}},
    };
    return modes;
}

std::vector<std::string> MissingForPrepare(const ModeRequirements& mode, const ReferenceData& data) {
    std::vector<std::string> missing;
    for (const char* list : mode.lists)
        if (data.FindList(list) == nullptr) missing.push_back("the list " + Quoted(list) + " in Lists.csv");
    for (const TriggerNeed& need : mode.triggers) {
        const bool tableExists = data.triggers.find(need.table) != data.triggers.end();
        if (need.onlyIfTableExists && !tableExists) continue;
        if (!tableExists) {
            missing.push_back("the table " + Quoted(need.table) + " in TriggerAndRulesToHrg.csv");
        } else if (data.FindTriggers(need.table, need.field) == nullptr) {
            missing.push_back("the trigger field " + Quoted(need.field) + " of table " + Quoted(need.table));
        } else if (need.value != nullptr && data.FindGroups(need.table, need.field, need.value) == nullptr) {
            missing.push_back("the trigger value " + Quoted(need.value) + " of table " + Quoted(need.table) +
                              ", field " + Quoted(need.field));
        }
    }
    return missing;
}

std::vector<std::string> MissingValidationLists(const ModeRequirements& mode, const ReferenceData& data) {
    std::vector<std::string> missing;
    for (const char* list : mode.validationLists)
        if (data.FindValidationList(list) == nullptr) missing.push_back(Quoted(list));
    return missing;
}

}  // namespace quorvane::host
