#pragma once
// Records made and read in the tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/records.h"

namespace quorvane::testing {

inline Episode MakeEpisode(std::initializer_list<std::pair<const char*, const char*>> items,
                           std::initializer_list<std::pair<const char*, TextList>> arrays = {}) {
    Episode episode;
    for (const auto& [name, value] : items) episode.items[name] = value;
    for (const auto& [name, values] : arrays) episode.arrayItems[name] = values;
    return episode;
}

// `base` with some single items set to other texts.
inline Episode WithItems(Episode base, std::initializer_list<std::pair<const char*, const char*>> changes) {
    for (const auto& [name, value] : changes) base.items[name] = value;
    return base;
}

// The value of a single item, or `absent`.
inline std::string ItemOr(const ItemRecord& record, const char* name, const char* absent = "<absent>") {
    const std::string* value = record.FindItem(name);
    return value == nullptr ? absent : *value;
}

// Errors as "field|value|index|message" texts, for whole-list comparison.
inline std::vector<std::string> ErrorTexts(const ItemRecord& record) {
    std::vector<std::string> texts;
    for (const GroupingError& e : record.errors)
        texts.push_back(e.field + "|" + e.value + "|" + e.index + "|" + std::string(MessageText(e.messageCode)));
    return texts;
}

// An error of the episode section, compared field by field.
inline void ExpectError(const GroupingError& error, MessageCode messageCode, const std::string& field,
                        const std::string& value, const std::string& index) {
    EXPECT_EQ(error.messageCode, messageCode);
    EXPECT_EQ(error.field, field);
    EXPECT_EQ(error.value, value);
    EXPECT_EQ(error.index, index);
    EXPECT_EQ(error.section, ErrorSection::Episode);
}

// The mode's own "PLUGIN" error, the only error on the spell.
inline void ExpectPluginError(const Spell& spell, const char* text) {
    ASSERT_EQ(spell.errors.size(), 1u);
    const GroupingError& error = spell.errors[0];
    EXPECT_EQ(error.field, "PLUGIN");
    EXPECT_EQ(error.value, text);
    EXPECT_EQ(error.messageCode, MessageCode::CustomText);
    EXPECT_EQ(error.index, "");
    EXPECT_EQ(error.section, ErrorSection::Episode);
}

}  // namespace quorvane::testing
