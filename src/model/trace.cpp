#include "model/trace.h"

#include <array>

#include "model/records.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, static_cast<size_t>(Stage::Ungroupable) + 1> kStageNames = {
    "Validation",
    "Duration",
    "SpellReport",
    "CC",
    "Combination",
    "CodeDelete",
    "Unbundled",
    "SPC",
    "Trauma",
    "Burns",
    "ProcedureCheck",
    "GlobalException",
    "DiagnosisCheck",
    "HRG",
    "PBC",
    "SpellGrouping",
    "SSC",
    "BP",
    "DayCount",
    "ActivityCodes",
    "Refinement",
    "LongStay",
    "WeightBand",
    "Attendance",
    "AlternativeHRG",
    "Pairing",
    "PatientGroup",
    "Ungroupable",
};

}  // namespace

std::string_view StageName(Stage stage) { return kStageNames[static_cast<size_t>(stage)]; }

void Trace::Attach(Spell& spell) {
    spell_ = &spell;
    spell.trace = this;
    for (Episode& episode : spell.episodes) episode.trace = this;
}

void Trace::Set(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                int32_t position) {
    steps_.push_back(TraceStep{&record, stage, true, position, item, std::string(output), TraceCause{}});
}

void Trace::Set(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output, TraceCause cause,
                int32_t position) {
    steps_.push_back(TraceStep{&record, stage, true, position, item, std::string(output), std::move(cause)});
}

void Trace::Missed(const ItemRecord& record, Stage stage, std::string_view item, TraceCause cause) {
    steps_.push_back(TraceStep{&record, stage, false, -1, item, std::string(), std::move(cause)});
}

void Trace::Copied(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                   std::string_view from) {
    // A record's steps come in one run while a stage works on it; the search stays inside that run, so
    // that a spell of many episodes costs no more than one of one.
    TraceCause cause;
    for (auto step = steps_.rbegin(); step != steps_.rend() && step->record == &record; ++step) {
        if (step->found && step->item == from) {
            cause = step->cause;
            break;
        }
    }
    Set(record, stage, item, output, std::move(cause));
}

int64_t Trace::IndexOf(const ItemRecord* record) const {
    if (spell_ == nullptr || record == spell_) return -1;
    // Only the spell and its episodes are attached, so any other record is one of the episodes.
    return static_cast<const Episode*>(record) - spell_->episodes.data();
}

}  // namespace quorvane
