#pragma once
// Reference data with every table the admitted patient care mode prepares against, and a few rows
// that group the codes the tests use.

#include <string>
#include <vector>

#include "model/records.h"
#include "modes/common/stagedata.h"

namespace quorvane::testing {

// Diagnoses: "A01" and "B01" group by diagnosis, "D04" also ranks 4 in the diagnosis hierarchy, "T01"
// is a trauma diagnosis, "U01" is an invalid primary diagnosis. Procedures: "P50" (rank 5), "P90"
// (rank 9), "P20" (rank 2) group by procedure, "E05" (rank 4) raises UZ05, "C1" is an unbundled
// chemotherapy code. "BPC1" is the BP code of "PP50P" when the received procedures hold "C1".
struct APCData : StageData {
    APCData() {
        static const char* const kProcedureTables[] = {"Uassess",  "UChem1",   "UChem2", "UDrugs", "URad",
                                                       "URadiot1", "URadiot2", "Urehab", "URenal"};
        for (const char* table : kProcedureTables) data.triggers[table]["OPCS"];
        data.triggers["UNPCC"]["TRETSPEF"];
        data.triggers["USPC1"]["TRETSPEF"];
        data.triggers["USPC3"]["SPC"];
        data.triggers["Core7"]["Default"]["0"];
        data.triggers["Core3"]["HRG6"];
        data.triggers["Core4"]["ICD"];
        data.triggers["Core4"]["OPCS"];
        data.triggers["Core1"]["ICD"];
        data.triggers["Core1"]["OPCS"];
        data.triggers["Core5"]["Default"]["0"];
        data.triggers["PBC1"]["ICD"];
        data.triggers["ABP1"]["HRG7"];
        List("ProcHier", {{"P50", 5}, {"P90", 9}, {"P20", 2}, {"E05", 4}});
        List("DiagHier", {{"D04", 4}});
        List("PNCO", {});
        List("MTPH", {});

        Group("Core1", "ICD", "A01", "AA01A");
        Group("Core1", "ICD", "B01", "BB01B");
        Group("Core1", "ICD", "D04", "DD04D");
        Group("Core1", "ICD", "T01", "TT01T");
        Group("Core1", "ICD", "U01", "UZ01Z", "UZ01");
        Group("Core1", "OPCS", "P50", "PP50P");
        Group("Core1", "OPCS", "P90", "PP90P");
        Group("Core1", "OPCS", "P20", "PP20P");
        Group("Core1", "OPCS", "E05", "EE05E", "UZ05");
        Group("Core4", "ICD", "T01", "VA01Z");
        Group("UChem1", "OPCS", "C1", "SB01Z");
        Group("PBC1", "ICD", "A01", "01A");
        const RuleDef* receivedC1 =
            Rule("ReceivedC1", {Condition(RuleKind::DataItemInList, "Procedure", &List("C1", {{"C1", 1}}))});
        AddGroup("ABP1", "HRG7", "PP50P", Always(), {{"BPC1", "", receivedC1}});

        Validation("Age", Range(0, 120));
        Validation("SEX", {"1", "2"});
        Validation("ADMISORC", {"19"});
        Validation("ADMIMETH", {"11", "21"});
        Validation("DISDEST", {"19"});
        Validation("DISMETH", {"1"});
        Validation("MAINSPEF", {"100", "300"});
        Validation("TRETSPEF", {"100", "300"});
        Validation("NEOCARE", {"8"});
        Validation("ICD", {"A01", "B01", "D04", "T01", "U01"});
        Validation("OPCS", {"P50", "P90", "P20", "E05", "C1"});
        Validation("EpiDur", Range(0, 400));
        Validation("CLASSPAT", {"1", "2"});
        Validation("EPIORDER", Range(1, 1000));
    }

    void Group(const char* table, const char* field, const char* code, const char* output, const char* errorCode = "") {
        AddGroup(table, field, code, Always(), {{output, errorCode, Always()}});
    }

    void Validation(const std::string& name, const std::vector<std::string>& values) {
        data.validationLists[name].values.insert(values.begin(), values.end());
    }

    static std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> values;
        for (int i = from; i <= to; ++i) values.push_back(std::to_string(i));
        return values;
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
