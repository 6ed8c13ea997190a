#pragma once
// The loaded tables compiled for grouping: what a grouping asks of a code, in one record per code.
//
// Every text that a compiled validation list, code list, trigger table or the combination table names
// is a code with a dense id. The directory finds a text's id, together with a bit for each compiled
// validation list that holds the text, so that validating a code reads one 16-byte slot. The code's
// record holds the rest of its answers as facts, one for each table that names it, in the order of the
// tables: for a code list the code's value there, for a trigger table or the combination table where
// its run of gate groups starts. A record is one cache line with the first seven facts in place; a code
// that more tables name keeps the others in a second array. Gate groups, outcomes and rule conditions
// lie in flat arrays and refer to each other by 32-bit indexes; a code's groups lie side by side, and
// so do each group's outcomes and each rule's conditions.
//
//   directory                  records[id], 64 bytes                     groups          outcomes
//   "I210" -> id 17,           +-------+----------+------------------+   +---------+     +-------------+
//             valid 0b100 ---> | facts | overflow | (Core1/ICD, g=9)  |-->| 9: gate |---->| rule, "AA1" |
//                              +-------+----------+ (DiagHier, 120)  |   |  first  |     | rule, "AA2" |
//                                                 | (GEN_DL7, -1) .. |   +---------+     +-------------+
//                                                 +------------------+
//   conditions[rule]: kind, item, the table id of its code list, window; how many of its rule follow it
//
// Built once by a ClassificationBuilder (classificationbuilder.h), then never changed: any number of
// threads may read it at once. It points into the ReferenceData it was compiled from (each outcome and
// condition names the row it came from), which must outlive it unchanged.

#include <boost/range/iterator_range.hpp>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/texttable.h"
#include "model/catalogue.h"
#include "refdata/referencedata.h"

namespace quorvane {

using CodeId = uint32_t;
inline constexpr CodeId kNoCode = UINT32_MAX;

// One index space for the compiled code lists, trigger tables and the combination table.
inline constexpr uint32_t kNoTable = UINT32_MAX;
struct ListRef {
    uint32_t table = kNoTable;
};
struct TriggerRef {
    uint32_t table = kNoTable;
};
// A compiled validation list: its bit in a code's directory slot.
struct ValidationRef {
    uint32_t bit = 0;
};
inline constexpr uint32_t kMostValidationLists = 32;

// A rule is the index of its first condition; a rule without conditions always holds, no rule never does.
using RuleRef = uint32_t;
inline constexpr RuleRef kNoRule = UINT32_MAX;
inline constexpr RuleRef kAlwaysRule = UINT32_MAX - 1;
// A trigger table's fact for a code whose entry has no gate groups.
inline constexpr int32_t kNoGroups = -1;

// What the directory gives for a text.
struct ResolvedCode {
    CodeId id = kNoCode;
    uint32_t validLists = 0;  // bit ValidationRef::bit for each validation list holding the text
    bool In(ValidationRef list) const { return (validLists >> list.bit & 1u) != 0; }
};

// A text of up to seven bytes kept in place; a longer one is read from the row it was compiled from.
class ShortText {
public:
    static constexpr uint8_t kLong = 0xFF;
    ShortText() = default;
    explicit ShortText(std::string_view text) {
        if (text.size() > sizeof bytes_) return;
        std::memcpy(bytes_, text.data(), text.size());
        size_ = static_cast<uint8_t>(text.size());
    }
    bool IsLong() const { return size_ == kLong; }
    std::string_view View() const { return {bytes_, size_}; }

private:
    char bytes_[7] = {};
    uint8_t size_ = kLong;
};

struct CompiledCondition {
    RuleKind kind;
    ItemKind itemKind;  // as the engine reads it: resolved from the name when the row left it open
    uint16_t slot;      // the item's fixed slot, or kNoSlot
    uint32_t list;      // the table id of its code list; kNoTable for none
    int32_t from;       // positions count from 1
    int32_t to;
    int16_t threshold;
    uint32_t following;  // conditions of the same rule after this one
    const RuleCondition* source;
};

struct CompiledOutcome {
    RuleRef rule;
    CodeId outputCode;  // the output as a code; kNoCode when no compiled table names it
    ShortText output;
    ShortText errorCode;
    const RuleOutcome* source;

    std::string_view Output() const { return output.IsLong() ? std::string_view(source->output) : output.View(); }
    std::string_view ErrorCode() const {
        return errorCode.IsLong() ? std::string_view(source->errorCode) : errorCode.View();
    }
};

// The combination table's codes have one group each, whose gate always holds.
struct CompiledGroup {
    RuleRef gate;
    uint32_t firstOutcome;
    uint32_t outcomeCount;
    uint32_t following;  // groups of the same code and table after this one
};

using CompiledGroups = boost::iterator_range<const CompiledGroup*>;
using CompiledOutcomes = boost::iterator_range<const CompiledOutcome*>;
using CompiledConditions = boost::iterator_range<const CompiledCondition*>;

class CompiledClassification {
public:
    // Null when the code is not in the list.
    const int32_t* Value(CodeId code, ListRef list) const {
        const Fact* fact = FindFact(code, list.table);
        return fact == nullptr ? nullptr : &fact->value;
    }
    bool Contains(CodeId code, ListRef list) const { return FindFact(code, list.table) != nullptr; }

    // None when the table has no entry for the code, or an entry without groups (a value named with
    // no rows).
    CompiledGroups Groups(CodeId code, TriggerRef table) const {
        const Fact* fact = FindFact(code, table.table);
        if (fact == nullptr || fact->value == kNoGroups) return {};
        const CompiledGroup* first = &groups_[static_cast<uint32_t>(fact->value)];
        return {first, first + 1 + first->following};
    }
    CompiledOutcomes Outcomes(const CompiledGroup& group) const {
        const CompiledOutcome* first = outcomes_.data() + group.firstOutcome;
        return {first, first + group.outcomeCount};
    }
    // None for kAlwaysRule and kNoRule.
    CompiledConditions Conditions(RuleRef rule) const {
        if (rule >= conditions_.size()) return {};
        const CompiledCondition* first = &conditions_[rule];
        return {first, first + 1 + first->following};
    }

    // The code of `text`: none, and in no validation list, when no compiled table names it.
    ResolvedCode Resolve(std::string_view text) const {
        const ResolvedCode* code = directory_.Find(text);
        return code == nullptr ? ResolvedCode{} : *code;
    }
    std::size_t CodeCount() const { return records_.size(); }

private:
    friend class ClassificationCompiler;  // classificationbuilder.cpp

    // A code's answer in one table: a code list's value, or the index of the first of its gate groups.
    struct Fact {
        uint32_t table;
        int32_t value;
    };
    struct alignas(64) CodeRecord {
        static constexpr uint32_t kInlineFacts = 7;
        uint32_t factCount = 0;
        uint32_t overflow = 0;  // where the facts past the first seven start in overflow_
        Fact facts[kInlineFacts] = {};
    };
    static_assert(sizeof(CodeRecord) == 64);

    const Fact* FindFact(CodeId code, uint32_t table) const {
        if (code >= records_.size()) return nullptr;
        const CodeRecord& record = records_[code];
        const uint32_t inPlace =
            record.factCount < CodeRecord::kInlineFacts ? record.factCount : CodeRecord::kInlineFacts;
        for (uint32_t i = 0; i < inPlace; ++i) {
            if (record.facts[i].table == table) return &record.facts[i];
            if (record.facts[i].table > table) return nullptr;
        }
        return record.factCount > CodeRecord::kInlineFacts ? FindOverflowFact(record, table) : nullptr;
    }
    const Fact* FindOverflowFact(const CodeRecord& record, uint32_t table) const;

    TextMap<ResolvedCode> directory_;
    std::vector<CodeRecord> records_;  // by id
    std::vector<Fact> overflow_;
    std::vector<CompiledGroup> groups_;
    std::vector<CompiledOutcome> outcomes_;
    std::vector<CompiledCondition> conditions_;
};

}  // namespace quorvane
