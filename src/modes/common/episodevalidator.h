#pragma once
// Field rules against validation lists, applied to one record.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/records.h"
#include "refdata/lists.h"

namespace quorvane {

// One field rule as a mode declares it, a row of its table: the item; the validation list its values
// must be in (none: any non-blank value passes); whether a blank passes; the text an invalid value is
// replaced with; the field an error names instead of the item; the item set to "F" beside an invalid
// value.
struct DeclaredField {
    std::string_view name;
    std::string_view list;
    bool optional = false;
    std::string_view replacement = {};
    std::string_view errorField = {};
    std::string_view flagItem = {};
};

// A declared field resolved against the reference data.
struct FieldRule {
    std::string name;
    NameKey nameKey;
    const ValidationList* list = nullptr;  // none: any non-blank value passes
    bool optional = false;
    ItemKind kind = ItemKind::Unknown;
    std::string replacement;
    std::string errorField;
    std::string flagItem;

    ItemName Name() const { return nameKey.For(name); }
};

class EpisodeValidator {
public:
    explicit EpisodeValidator(const ValidationListTable& lists) : lists_(&lists) {}
    // With every row of a mode's field table; a row whose list the data lack is left out.
    template <class Fields>
    EpisodeValidator(const ValidationListTable& lists, const Fields& fields) : lists_(&lists) {
        for (const DeclaredField& field : fields) AddField(field);
    }
    virtual ~EpisodeValidator() = default;

    virtual ErrorSection GetSection() const { return ErrorSection::Episode; }

    // False, and nothing added, when the field's list names no validation list.
    bool AddField(const DeclaredField& field);

    // True when no rule failed; errors go to the record.
    bool Validate(ItemRecord& record) const;

private:
    const ValidationListTable* lists_;
    std::vector<FieldRule> rules_;
};

}  // namespace quorvane
