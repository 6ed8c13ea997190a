#pragma once
// Reference data with every table the admitted patient care mode prepares against, and a few rows
// that group the codes the tests use.

#include <string>
#include <vector>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane::testing {

// Diagnoses: "A01" and "B01" group by diagnosis, "D04" also ranks 4 in the diagnosis hierarchy, "T01"
// is a trauma diagnosis, "U01" is an invalid primary diagnosis. Procedures: "P50" (rank 5), "P90"
// (rank 9), "P20" (rank 2) group by procedure, "E05" (rank 4) raises UZ05, "C1" is an unbundled
// chemotherapy code. "BPC1" is the BP code of "PP50P" when the received procedures hold "C1".
struct APCData : ReferenceBuilder {
    APCData() {
        static const char* const kProcedureTables[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                                       "URadiot1", "URadiot2", "Urehab", "URenal"};
        for (const char* table : kProcedureTables) triggers[table]["OPCS"];
        triggers["UNPCC"]["TRETSPEF"];
        triggers["USPC1"]["TRETSPEF"];
        triggers["USPC3"]["SPC"];
        triggers["Core7"]["Default"]["0"];
        triggers["Core3"]["HRG6"];
        triggers["Core4"]["ICD"];
        triggers["Core4"]["OPCS"];
        triggers["Core1"]["ICD"];
        triggers["Core1"]["OPCS"];
        triggers["Core5"]["Default"]["0"];
        triggers["PBC1"]["ICD"];
        triggers["ABP1"]["HRG7"];
        List("ProcHier", {{"P50", 5}, {"P90", 9}, {"P20", 2}, {"E05", 4}});
        List("DiagHier", {{"D04", 4}});
        List("PNCO", {});
        List("MTPH", {});

        AddOutcome("Core1", "ICD", "A01", "AA01A");
        AddOutcome("Core1", "ICD", "B01", "BB01B");
        AddOutcome("Core1", "ICD", "D04", "DD04D");
        AddOutcome("Core1", "ICD", "T01", "TT01T");
        AddOutcome("Core1", "ICD", "U01", "UZ01Z", "UZ01");
        AddOutcome("Core1", "OPCS", "P50", "PP50P");
        AddOutcome("Core1", "OPCS", "P90", "PP90P");
        AddOutcome("Core1", "OPCS", "P20", "PP20P");
        AddOutcome("Core1", "OPCS", "E05", "EE05E", "UZ05");
        AddOutcome("Core4", "ICD", "T01", "VA01Z");
        AddOutcome("UChem1", "OPCS", "C1", "SB01Z");
        AddOutcome("PBC1", "ICD", "A01", "01A");
        const RuleDef* receivedC1 =
            Rule("ReceivedC1", {Condition(RuleKind::DataItemInList, "Procedure", &List("C1", {{"C1", 1}}))});
        AddGroup("ABP1", "HRG7", "PP50P", Always(), {{"BPC1", "", receivedC1}});

        Allow("Age", Range(0, 120));
        Allow("SEX", {"1", "2"});
        Allow("ADMISORC", {"19"});
        Allow("ADMIMETH", {"11", "21"});
        Allow("DISDEST", {"19"});
        Allow("DISMETH", {"1"});
        Allow("MAINSPEF", {"100", "300"});
        Allow("TRETSPEF", {"100", "300"});
        Allow("NEOCARE", {"8"});
        Allow("ICD", {"A01", "B01", "D04", "T01", "U01"});
        Allow("OPCS", {"P50", "P90", "P20", "E05", "C1"});
        Allow("EpiDur", Range(0, 400));
        Allow("CLASSPAT", {"1", "2"});
        Allow("EPIORDER", Range(1, 1000));
    }
};

// An episode that passes validation, with the given codes; `Id` is its position from 1.
inline Episode& AddEpisode(Spell& spell, TextList diagnoses, TextList procedures = {}) {
    Episode& episode = spell.episodes.emplace_back();
    episode.items = {{"Id", std::to_string(spell.episodes.size())},
                     {"PROCODET", "XXX"},
                     {"Age", "40"},
                     {"SEX", "1"},
                     {"CLASSPAT", "1"},
                     {"ADMISORC", "19"},
                     {"ADMIMETH", "11"},
                     {"DISDEST", "19"},
                     {"DISMETH", "1"},
                     {"MAINSPEF", "100"},
                     {"TRETSPEF", "100"},
                     {"EpiDur", "3"}};
    episode.arrayItems["Diagnosis"] = std::move(diagnoses);
    episode.arrayItems["Procedure"] = std::move(procedures);
    return episode;
}

}  // namespace quorvane::testing
