#pragma once
// Checks and fixtures that every mode's tests share.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "modes/common/imodeprocessor.h"
#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane::testing {

struct MissingTable {
    std::string name;
    std::function<void(ReferenceData&)> remove;
};

inline MissingTable MissingList(const std::string& name) {
    return {name, [name](ReferenceData& data) { data.lists.erase(name); }};
}

// The whole trigger table, or only one trigger field of it.
inline MissingTable MissingTrigger(const std::string& table, const std::string& field = {}) {
    return {table + " " + field, [table, field](ReferenceData& data) {
                if (field.empty())
                    data.triggers.erase(table);
                else
                    data.triggers[table].erase(field);
            }};
}

// For "Approach", "Site" and each of `tables` in turn: a mode prepared on complete data is
// prepared again without it. Prepare fails, nothing of the earlier preparation is kept, and
// `probe` is given no HRG.
template <typename Mode>
void ExpectPrepareNeedsEach(ReferenceBuilder (*makeData)(), std::initializer_list<MissingTable> tables,
                            const Episode& probe) {
    std::vector<MissingTable> missing{MissingList("Approach"), MissingList("Site")};
    missing.insert(missing.end(), tables);
    const ReferenceBuilder complete = makeData();
    for (const MissingTable& table : missing) {
        ReferenceBuilder data = makeData();
        table.remove(data);
        Mode mode;
        ASSERT_TRUE(mode.Prepare(complete)) << table.name;
        EXPECT_FALSE(mode.Prepare(data)) << table.name;
        EXPECT_TRUE(mode.GetInputEpisodeFields()->empty()) << table.name;
        EXPECT_TRUE(mode.GetOutputEpisodeFields()->empty()) << table.name;
        Spell spell;
        spell.episodes.push_back(probe);
        mode.GroupSpell(spell);
        EXPECT_EQ(ItemOr(spell.episodes[0], "HRG"), "<absent>") << table.name;
    }
}

// Two Prepares leave each field name listed once.
template <typename Mode>
void ExpectFieldListsAfterTwoPrepares(const ReferenceData& data, const FieldList& inputEpisode,
                                      const FieldList& outputEpisode) {
    Mode mode;
    ASSERT_TRUE(mode.Prepare(data));
    ASSERT_TRUE(mode.Prepare(data));
    EXPECT_EQ(*mode.GetInputEpisodeFields(), inputEpisode);
    EXPECT_EQ(*mode.GetOutputEpisodeFields(), outputEpisode);
    EXPECT_TRUE(mode.GetInputSpellFields()->empty());
    EXPECT_TRUE(mode.GetOutputSpellFields()->empty());
}

// A mode prepared on `MakeData`, grouping one spell at a time.
template <typename Mode, ReferenceBuilder (*MakeData)()>
class PreparedModeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(processor.Prepare(data)); }

    Spell& Group(std::vector<Episode> episodes) {
        spell.episodes.assign(std::make_move_iterator(episodes.begin()), std::make_move_iterator(episodes.end()));
        EXPECT_TRUE(processor.GroupSpell(spell));
        return spell;
    }

    ReferenceBuilder data = MakeData();
    Mode processor;
    Spell spell;
};

}  // namespace quorvane::testing
