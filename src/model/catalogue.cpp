#include "model/catalogue.h"

#include <boost/unordered_map.hpp>

#include <string>

#include "model/viewhash.h"

namespace quorvane {
namespace {

const boost::unordered_map<std::string_view, ItemKind, ViewHash>& Catalogue() {
    static const boost::unordered_map<std::string_view, ItemKind, ViewHash> table = [] {
        boost::unordered_map<std::string_view, ItemKind, ViewHash> t;
        for (std::string_view name :
             {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest", "ACCDays",
              "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"})
            t.emplace(name, ItemKind::Array);
        for (std::string_view name :
             {"HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id", "Age",
              "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF", "TRETSPEF",
              "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD",
              "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date", "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt",
              "PerWtBand", "GestLen", "Age_days", "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC",
              "ADMIMETH", "CLASSPAT", "CRITICALCAREDAYS", "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS",
              "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag", "PDiag", "SDiag", "AgeType", "AdmiType", "AdmiTypeNE",
              "PSSCLASSPAT", "PSSAge", "PROCODET", "ReportingEpiDur", "Trimpoint", "ExcessBeddays",
              "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV", "EpiDurValue",
              "SpellEpiDurValue"})
            t.emplace(name, ItemKind::Single);
        return t;
    }();
    return table;
}

// Built at load, before any export can be called.
const auto& kCatalogueAtLoad = Catalogue();

}  // namespace

ItemKind KindOf(std::string_view name) {
    const auto& table = Catalogue();
    auto it = table.find(name);
    return it == table.end() ? ItemKind::Unknown : it->second;
}

}  // namespace quorvane
