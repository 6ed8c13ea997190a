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
    virtual ~EpisodeValidator() = default;

    virtual ErrorSection GetSection() const { return ErrorSection::Episode; }

    // False, and nothing added, when `listName` names no validation list.
    bool AddField(std::string_view name, std::string_view listName, bool optional, std::string_view replacement = {},
                  std::string_view errorField = {}, std::string_view flagItem = {});

    // True when no rule failed; errors go to the record.
    bool Validate(ItemRecord& record) const;

private:
    const ValidationListTable* lists_;
    std::vector<FieldRule> rules_;
};

}  // namespace quorvane
