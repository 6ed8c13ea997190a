#include "model/catalogue.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorvane {
namespace {

// Every known name with its kind: a name missing or of the wrong kind changes what the response
// writes, how the schema types it and which map the validators and rules read.
TEST(Catalogue, KnowsEveryDataItemWithItsKind) {
    const std::string_view arrays[] = {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",      "RenalBBV",
                                       "Treat",        "Invest",    "ACCDays",      "Diagnosis", "DiagnosisCC",
                                       "EpiDurArray",  "SSC",       "SpellSSC",     "BP"};
    const std::string_view singles[] = {"HRG",
                                        "ALT_HRG",
                                        "GroupingMethodFlag",
                                        "DGVP",
                                        "Loopback1",
                                        "Loopback2",
                                        "Loopback3",
                                        "Id",
                                        "Age",
                                        "SEX",
                                        "RenalMod",
                                        "RenalSite",
                                        "RenalAccess",
                                        "HBV",
                                        "HCV",
                                        "HIV",
                                        "MAINSPEF",
                                        "TRETSPEF",
                                        "FIRSTATT",
                                        "AEPatGroup",
                                        "ACC_CCUF",
                                        "BCSD",
                                        "ACSD",
                                        "BRSD",
                                        "ARSD",
                                        "RSD",
                                        "NSD",
                                        "DSD",
                                        "LSD",
                                        "CCL2D",
                                        "CCL3D",
                                        "CC_Start_Date",
                                        "CC_Discharge_Date",
                                        "Calc_CC_Days",
                                        "Flag",
                                        "PCC_CCUF",
                                        "PerWt",
                                        "PerWtBand",
                                        "GestLen",
                                        "Age_days",
                                        "NCC_CCUF",
                                        "CCDate",
                                        "DISDATE",
                                        "EpiCount",
                                        "ADMISORC",
                                        "ADMIMETH",
                                        "CLASSPAT",
                                        "CRITICALCAREDAYS",
                                        "DISDEST",
                                        "DISMETH",
                                        "EpiDur",
                                        "REHABILITATIONDAYS",
                                        "NEOCARE",
                                        "PBC",
                                        "SPCDAYS",
                                        "SpellReportFlag",
                                        "PDiag",
                                        "SDiag",
                                        "AgeType",
                                        "AdmiType",
                                        "AdmiTypeNE",
                                        "PSSCLASSPAT",
                                        "PSSAge",
                                        "PROCODET",
                                        "ReportingEpiDur",
                                        "Trimpoint",
                                        "ExcessBeddays",
                                        "SpellReportingEpiDur",
                                        "SpellTrimpoint",
                                        "SpellExcessBeddays",
                                        "EpiDurV",
                                        "EpiDurValue",
                                        "SpellEpiDurValue"};
    // Working items some modes write, and near misses of known names.
    const std::string_view unknown[] = {
        "TraumaHRG", "PINV", "PTRE", "GateTriggerField", "GateTriggerPos", "DiagHRG", "ProcHRG", "HRG_ERROR",
        "diagnosis", "Age ", "",     "ProcedureOldOld",  "Episodes"};
    ASSERT_EQ(std::size(arrays) + std::size(singles), 87u);
    for (std::string_view name : arrays) EXPECT_EQ(KindOf(name), ItemKind::Array) << name;
    for (std::string_view name : singles) EXPECT_EQ(KindOf(name), ItemKind::Single) << name;
    for (std::string_view name : unknown) EXPECT_EQ(KindOf(name), ItemKind::Unknown) << name;
}

}  // namespace
}  // namespace quorvane
