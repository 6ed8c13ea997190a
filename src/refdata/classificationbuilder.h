#pragma once
// Gathers the tables that the modes use of the loaded reference data, then compiles them
// (compiledclassification.h). Each mode names its tables while it prepares and keeps the references
// it is given; the classification compiled afterwards answers by them.

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "refdata/compiledclassification.h"
#include "refdata/referencedata.h"

namespace quorvane {

class ClassificationBuilder {
public:
    // `data` must outlive the builder and the classification it compiles, unchanged.
    explicit ClassificationBuilder(const ReferenceData& data) : data_(&data) {}

    // Each selects a table and gives the reference to ask the compiled form by; none when the data lack
    // the table. Selecting a table again gives the same reference. ValidationList throws
    // std::length_error for a list past the first kMostValidationLists.
    std::optional<ValidationRef> ValidationList(std::string_view name);
    std::optional<ListRef> List(std::string_view name);
    std::optional<TriggerRef> Triggers(std::string_view table, std::string_view field);
    TriggerRef Combination();
    // Every table the data hold.
    void SelectEverything();

    // The selected tables, the rules that their gate groups and outcomes name, and the code lists
    // those rules read.
    CompiledClassification Compile() const;

private:
    friend class ClassificationCompiler;  // classificationbuilder.cpp

    enum class Kind { List, Triggers, Combination };
    struct Table {
        Kind kind;
        const void* source;  // a CodeList, a TriggerValueMap or the CombinationTable
    };

    uint32_t TableOf(Kind kind, const void* source);

    const ReferenceData* data_;
    std::vector<Table> tables_;  // by table id
    std::unordered_map<const void*, uint32_t> tableIds_;
    std::vector<const quorvane::ValidationList*> validationLists_;  // by bit
};

}  // namespace quorvane
