#include "modes/nrd/renalprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using namespace testing;

class RenalProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.Allow("Age", {"40"});
        data_.Allow("RenalMod", {"HD", "PD", "TX", "XX"});
        data_.Allow("RenalSite", {"H", "S"});
        data_.Allow("RenalAccess", {"AVF"});
        data_.Allow("RenalBBV", {"Y", "N"});
        data_.Trigger("Renal", "RenalMod", "HD", "LD01A");
        data_.Trigger("Renal", "RenalMod", "PD", "UZ01Z", "UZ14");
        data_.Trigger("Renal", "RenalMod", "TX", "UZ99Z", "UZ13");
        ASSERT_TRUE(processor_.Prepare(data_));
    }

    Episode& Record(const char* modality, const char* site = "H") {
        Episode& episode = spell_.episodes.emplace_back();
        episode.Item("Age") = "40";
        episode.Item("RenalMod") = modality;
        episode.Item("RenalSite") = site;
        return episode;
    }

    ReferenceBuilder data_;
    RenalProcessor processor_;
    Spell spell_;
};

TEST_F(RenalProcessorTest, VirusItemsAreUpperCasedAndGatheredHepatitisCFirst) {
    Episode& episode = Record("HD");
    episode.Item("HBV") = "y";
    episode.Item("HIV") = "n";
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_EQ(episode.Item("HBV"), "Y");
    EXPECT_EQ(episode.Array("RenalBBV"), (TextList{"", "Y", "N"}));
    EXPECT_EQ(episode.Item("RenalAccess"), "");
    EXPECT_EQ(ItemOr(episode, "HRG"), "LD01A");
    EXPECT_TRUE(episode.errors.empty());
    EXPECT_TRUE(episode.success);
    EXPECT_TRUE(spell_.success);

    Spell blank;
    Episode& none = blank.episodes.emplace_back();
    none.Item("Age") = "40";
    none.Item("RenalMod") = "HD";
    none.Item("RenalSite") = "S";
    ASSERT_TRUE(processor_.GroupSpell(blank));
    EXPECT_EQ(none.Array("RenalBBV"), (TextList{"", "", ""}));
    EXPECT_TRUE(none.success);
}

TEST_F(RenalProcessorTest, TableOutcomesAndValidationDecideTheHrg) {
    struct Case {
        const char* modality;
        const char* site;
        const char* hrg;  // "<absent>": not written
        bool success;
        std::vector<MessageCode> errors;
    };
    const Case cases[] = {
        {"HD", "H", "LD01A", true, {}},
        {"PD", "H", "UZ01Z", false, {MessageCode::UZ14}},
        // Validation fails, yet the table is still consulted so that UZ14 is reported as well.
        {"PD", "", "UZ01Z", false, {MessageCode::Blank, MessageCode::UZ14}},
        {"HD", "", "UZ01Z", false, {MessageCode::Blank}},
        // An error HRG without UZ14 writes nothing and leaves the record successful.
        {"TX", "H", "<absent>", true, {}},
        // A modality the table does not know.
        {"XX", "S", "<absent>", true, {}},
    };
    for (const Case& c : cases) {
        Spell spell;
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("Age") = "40";
        episode.Item("RenalMod") = c.modality;
        episode.Item("RenalSite") = c.site;
        ASSERT_TRUE(processor_.GroupSpell(spell));
        SCOPED_TRACE(std::string(c.modality) + "/" + c.site);
        EXPECT_EQ(ItemOr(episode, "HRG"), c.hrg);
        EXPECT_EQ(episode.success, c.success);
        EXPECT_EQ(spell.success, c.success);
        ASSERT_EQ(episode.errors.size(), c.errors.size());
        for (size_t i = 0; i < c.errors.size(); ++i) EXPECT_EQ(episode.errors[i].messageCode, c.errors[i]);
    }
}

TEST_F(RenalProcessorTest, TheUZ14ErrorNamesTheModality) {
    Episode& episode = Record("PD");
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    ASSERT_EQ(episode.errors.size(), 1u);
    const GroupingError& error = episode.errors[0];
    EXPECT_EQ(error.field, "RenalMod");
    EXPECT_EQ(error.value, "PD");
    EXPECT_EQ(error.index, "");
    EXPECT_EQ(error.messageCode, MessageCode::UZ14);
    EXPECT_EQ(error.section, ErrorSection::Episode);
}

TEST_F(RenalProcessorTest, ALowerCaseVirusValueIsValidatedAfterUpperCasing) {
    Episode& episode = Record("HD");
    episode.Item("HCV") = "q";
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    ASSERT_EQ(episode.errors.size(), 1u);
    EXPECT_EQ(episode.errors[0].field, "HCV");
    EXPECT_EQ(episode.errors[0].value, "Q");
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
}

TEST_F(RenalProcessorTest, ARecordWithoutItemsGetsABlankErrorPerRequiredItem) {
    Episode& episode = spell_.episodes.emplace_back();
    ASSERT_TRUE(processor_.GroupSpell(spell_));
    std::vector<std::string> fields;
    for (const GroupingError& error : episode.errors) {
        EXPECT_EQ(error.messageCode, MessageCode::Blank);
        fields.push_back(error.field);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"Age", "RenalMod", "RenalSite"}));
    EXPECT_EQ(episode.Array("RenalBBV"), (TextList{"", "", ""}));
    EXPECT_EQ(ItemOr(episode, "HRG"), "UZ01Z");
    EXPECT_FALSE(spell_.success);
}

TEST_F(RenalProcessorTest, ASpellWithoutEpisodesIsGroupedButUnsuccessful) {
    EXPECT_TRUE(processor_.GroupSpell(spell_));
    EXPECT_FALSE(spell_.success);
    EXPECT_TRUE(spell_.errors.empty());
}

TEST(RenalProcessor, WithoutItsHrgTableTheModeAnswersWithThePluginError) {
    ReferenceBuilder withoutTable;
    ReferenceBuilder withoutSite;
    withoutSite.lists.erase("Site");
    withoutSite.Trigger("Renal", "RenalMod", "HD", "LD01A");

    RenalProcessor never, noTable, noSite;
    EXPECT_FALSE(noTable.Prepare(withoutTable));
    EXPECT_FALSE(noSite.Prepare(withoutSite));
    for (RenalProcessor* processor : {&never, &noTable, &noSite}) {
        Spell spell;
        spell.success = true;
        Episode& episode = spell.episodes.emplace_back();
        episode.Item("RenalMod") = "HD";
        EXPECT_FALSE(processor->GroupSpell(spell));
        EXPECT_FALSE(spell.success);
        ExpectPluginError(spell, "Renal Processor has not been initalised");
        EXPECT_EQ(episode.FindItem("HRG"), nullptr);
        EXPECT_TRUE(processor->GetInputEpisodeFields()->empty());
    }
}

TEST(RenalProcessor, RepeatedPrepareFillsTheFieldListsOnce) {
    ReferenceBuilder data;
    data.Trigger("Renal", "RenalMod", "HD", "LD01A");
    RenalProcessor processor;
    ASSERT_TRUE(processor.Prepare(data));
    ASSERT_TRUE(processor.Prepare(data));
    EXPECT_EQ(*processor.GetInputEpisodeFields(),
              (FieldList{"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}));
    EXPECT_EQ(*processor.GetOutputEpisodeFields(), FieldList{"HRG"});
    EXPECT_TRUE(processor.GetOutputSpellFields()->empty());
}

}  // namespace
}  // namespace quorvane
