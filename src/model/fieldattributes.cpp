#include "model/fieldattributes.h"

#include <boost/unordered_map.hpp>

#include <initializer_list>

namespace quorvane {
namespace {

// Keyed by views of literals, so that a lookup builds no string.
using AttributeTable = boost::unordered_map<std::string_view, FieldAttributeList>;
using ModeAttributeTable = boost::unordered_map<std::string_view, AttributeTable>;

const AttributeTable& FieldAttributes() {
    static const AttributeTable table = [] {
        AttributeTable t;
        auto add = [&t](std::initializer_list<std::string_view> names, std::initializer_list<FieldAttribute> list) {
            for (std::string_view name : names) t.emplace(name, list);
        };
        add({"Id"}, {{"persistOnCopy", "true"}});
        add({"PROCODET"}, {{"default", "XXX"}, {"persistOnCopy", "true"}});
        add({"Diagnosis"}, {{"uppercase", "true"}, {"persistOnCopy", "true"}, {"persistOnCopyLimit", "1"}});
        add({"Procedure"}, {{"uppercase", "true"}});
        add({"Age"}, {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "25"}});
        add({"SEX"}, {{"required", "true"}, {"persistOnCopy", "true"}, {"default", "1"}});
        add({"DISDATE"}, {{"required", "true"}, {"default", "20220410"}, {"persistOnCopy", "true"}, {"date", "true"}});
        add({"MAINSPEF"}, {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}});
        add({"TRETSPEF"}, {{"required", "true"}, {"default", "300"}, {"persistOnCopy", "true"}});
        add({"FIRSTATT"}, {{"required", "true"}, {"default", "1"}});
        add({"ACC_CCUF"}, {{"required", "true"}, {"default", "01"}});
        add({"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"}, {{"default", "1"}});
        add({"CC_Start_Date", "CC_Discharge_Date"}, {{"default", "20220401"}});
        add({"PCC_CCUF"}, {{"required", "true"}, {"default", "04"}, {"persistOnCopy", "true"}});
        add({"PerWt"}, {{"required", "true"}, {"default", "3.000"}, {"persistOnCopy", "true"}});
        add({"GestLen"}, {{"required", "true"}, {"default", "40"}, {"persistOnCopy", "true"}});
        add({"Age_days"}, {{"required", "true"}, {"default", "0"}, {"incrementOnCopy", "1"}});
        add({"NCC_CCUF"}, {{"required", "true"}, {"default", "13"}, {"persistOnCopy", "true"}});
        add({"CCDate"}, {{"required", "true"}, {"default", "20220401"}, {"incrementOnCopy", "1"}, {"date", "true"}});
        add({"ADMISORC"}, {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}});
        add({"ADMIMETH"}, {{"required", "true"}, {"default", "11"}, {"persistOnCopy", "true"}});
        add({"DISMETH"}, {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}});
        add({"DISDEST"}, {{"required", "true"}, {"default", "19"}, {"persistOnCopy", "true"}});
        add({"CLASSPAT"}, {{"required", "true"}, {"default", "1"}, {"persistOnCopy", "true"}});
        add({"NEOCARE"}, {{"default", "8"}, {"persistOnCopy", "true"}});
        add({"EpiDur"}, {{"required", "true"}, {"default", "0"}, {"persistOnCopy", "true"}});
        add({"CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"}, {{"default", "0"}});
        add({"HBV", "HCV", "HIV"}, {{"default", "UNK"}});
        add({"RenalMod", "RenalSite"}, {{"required", "true"}});
        return t;
    }();
    return table;
}

const ModeAttributeTable& ModeFieldAttributes() {
    static const ModeAttributeTable table = [] {
        ModeAttributeTable t;
        t["APC"].emplace("Id", FieldAttributeList{{"required", "true"}, {"persistOnCopy", "true"}});
        t["APC"].emplace("PROCODET",
                         FieldAttributeList{{"required", "true"}, {"default", "XXX"}, {"persistOnCopy", "true"}});
        t["APC"].emplace("Diagnosis", FieldAttributeList{{"required", "true"},
                                                         {"requiredLimit", "1"},
                                                         {"uppercase", "true"},
                                                         {"persistOnCopy", "true"},
                                                         {"persistOnCopyLimit", "1"}});
        t["NRD"].emplace("Age", FieldAttributeList{{"required", "true"}});
        t["EM"].emplace("Age", FieldAttributeList{{"required", "true"}});
        t["PCC"].emplace("Diagnosis", FieldAttributeList{{"uppercase", "true"}});
        return t;
    }();
    return table;
}

// Built at load, before any export can be called.
const auto& kFieldAttributesAtLoad = FieldAttributes();
const auto& kModeFieldAttributesAtLoad = ModeFieldAttributes();

}  // namespace

const FieldAttributeList* FindFieldAttributes(std::string_view mode, std::string_view name) {
    const ModeAttributeTable& modes = ModeFieldAttributes();
    if (auto m = modes.find(mode); m != modes.end())
        if (auto it = m->second.find(name); it != m->second.end()) return &it->second;
    const AttributeTable& general = FieldAttributes();
    auto it = general.find(name);
    return it == general.end() ? nullptr : &it->second;
}

}  // namespace quorvane
