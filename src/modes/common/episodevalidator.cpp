#include "modes/common/episodevalidator.h"

#include <string>

#include "base/textlookup.h"
#include "modes/common/explanation.h"

namespace quorvane {

bool EpisodeValidator::AddField(const DeclaredField& field) {
    const ValidationList* list = nullptr;
    if (!field.list.empty()) {
        auto it = FindText(*lists_, field.list);
        if (it == lists_->end()) return false;
        list = &it->second;
    }
    const ItemName resolved = ResolveItemName(field.name);
    rules_.push_back(FieldRule{std::string(field.name), NameKey::Of(resolved), list, field.optional, KindOf(resolved),
                               std::string(field.replacement), std::string(field.errorField),
                               std::string(field.flagItem)});
    return true;
}

bool EpisodeValidator::Validate(ItemRecord& record) const {
    const ErrorSection section = GetSection();
    bool ok = true;
    for (const FieldRule& rule : rules_) {
        if (rule.kind == ItemKind::Single) {
            const std::string& field = rule.errorField.empty() ? rule.name : rule.errorField;
            std::string* value = record.FindItem(rule.Name());
            if (value != nullptr && !value->empty()) {
                if (rule.list == nullptr || rule.list->Contains(*value)) continue;
                ok = false;
                record.AddError(MakeError(field, *value, MessageCode::Invalid, section));
                if (!rule.replacement.empty()) {
                    *value = rule.replacement;
                    Explain(record, Stage::Validation, rule.name, rule.replacement);
                }
                // An existing flag keeps its value.
                if (!rule.flagItem.empty() && record.items.emplace(rule.flagItem, "F").second)
                    Explain(record, Stage::Validation, rule.flagItem, "F");
            } else if (!rule.optional) {
                ok = false;
                if (value == nullptr) record.Item(rule.Name());
                record.AddError(MakeError(field, {}, MessageCode::Blank, section));
            }
        } else if (rule.kind == ItemKind::Array) {
            TextList* values = record.FindArray(rule.Name());
            if (values == nullptr) {
                if (rule.optional) continue;
                ok = false;
                record.Array(rule.Name());
                record.AddError(MakeIndexedError(rule.name, {}, 0, MessageCode::Blank, section));
                continue;
            }
            if (rule.list == nullptr) continue;
            for (size_t i = 0; i < values->size(); ++i) {
                std::string& element = (*values)[i];
                if ((rule.optional && element.empty()) || rule.list->Contains(element)) continue;
                ok = false;
                record.AddError(
                    MakeIndexedError(rule.name, element, static_cast<int32_t>(i), MessageCode::Invalid, section));
                if (!rule.replacement.empty()) {
                    element = rule.replacement;
                    Explain(record, Stage::Validation, rule.name, rule.replacement, static_cast<int32_t>(i));
                }
            }
        }
    }
    return ok;
}

}  // namespace quorvane
