#pragma once
// The account of one grouping that an explanation returns: every step the stages took, in the order
// they took it. A recorder belongs to one call, like the Spell it explains, and is never shared between
// threads; the records reach it through ItemRecord::trace, which is null when nothing is explained, so
// that plain grouping pays one predictable test per step and nothing else.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class ItemRecord;
class Spell;

// One name per stage (StageName); they are part of the response and stay as they are.
enum class Stage : uint8_t {
    Validation,
    Duration,
    SpellReport,
    CC,
    Combination,
    CodeDelete,
    Unbundled,
    SPC,
    Trauma,
    Burns,
    ProcedureCheck,
    GlobalException,
    DiagnosisCheck,
    HRG,
    PBC,
    SpellGrouping,
    SSC,
    BP,
    DayCount,
    ActivityCodes,
    Refinement,
    LongStay,
    WeightBand,
    Attendance,
    AlternativeHRG,
    Pairing,
    PatientGroup,
    Ungroupable,
};

std::string_view StageName(Stage stage);

// A table and trigger field as the plain trigger file names them; the rows of the trigger table point
// at these by index.
struct TriggerOrigin {
    std::string table;
    std::string field;
};

// What decided a step: a row of the trigger table, a rule, or a rule that did not hold. The views
// point into the reference data, which outlive the call.
struct TraceCause {
    std::string value;               // the trigger looked up
    bool looked = false;             // `value` was looked up
    uint32_t row = 0;                // line of the plain trigger file, the header being 1; 0 for none
    uint32_t origin = 0;             // the row's table and field, an index into the TriggerOrigins
    std::string_view gateRule;       // the row's gate rule, when it held
    std::string_view rule;           // the rule that decided, or the first that did not hold
    std::string_view error;          // the row's error code
    uint32_t failedCondition = 0;    // 1-based, in `rule`; 0 when it held
    std::string_view conditionItem;  // of the failed condition
    std::string_view conditionList;  // of the failed condition; empty when it has none
};

struct TraceStep {
    const ItemRecord* record = nullptr;
    Stage stage = Stage::Validation;
    bool found = true;      // false: the stage looked for a value of `item` and no row held
    int32_t position = -1;  // the element of an array item that was set; -1 for a whole item or an append
    std::string_view item;  // a catalogue name or a name of the reference data
    std::string output;
    TraceCause cause;
};

class Trace {
public:
    // `origins` are those of the reference data the call groups on.
    explicit Trace(const std::vector<TriggerOrigin>& origins) : origins_(origins) {}
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Points the spell and its episodes at this recorder; steps then name their record by its place.
    void Attach(Spell& spell);

    // Cold: the plain path only tests for a recorder, and its code stays out of the way.
    [[gnu::cold]] void Set(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                           int32_t position = -1);
    [[gnu::cold]] void Set(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                           TraceCause cause, int32_t position = -1);
    // The stage looked `item` up and no row held.
    [[gnu::cold]] void Missed(const ItemRecord& record, Stage stage, std::string_view item, TraceCause cause);
    // `item` took the value of `from`: the step carries the cause of the step that set `from` last in
    // the record's latest run of steps.
    [[gnu::cold]] void Copied(const ItemRecord& record, Stage stage, std::string_view item, std::string_view output,
                              std::string_view from);

    // The grouping failed as a whole: no step describes the response.
    void Discard() { steps_.clear(); }

    const std::vector<TraceStep>& Steps() const { return steps_; }
    const std::vector<TriggerOrigin>& Origins() const { return origins_; }
    // The episode's 0-based place in the request, or -1 for the spell's own record.
    int64_t IndexOf(const ItemRecord* record) const;

private:
    const std::vector<TriggerOrigin>& origins_;
    const Spell* spell_ = nullptr;
    std::vector<TraceStep> steps_;
};

}  // namespace quorvane
