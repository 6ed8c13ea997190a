#include "modes/common/episodevalidator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "validatortesting.h"

namespace quorvane {
namespace {

using testing::Describe;

// Codes as the error descriptions show them.
constexpr int kBlank = 2;
constexpr int kInvalid = 3;

ValidationListTable Lists() {
    ValidationListTable lists;
    lists["SEX"].values = {"1", "2"};
    lists["DIAG"].values = {"A1", "B2", "REPL"};
    return lists;
}

TEST(EpisodeValidator, AddFieldRefusesAnUnknownListOnly) {
    const ValidationListTable lists = Lists();
    EpisodeValidator validator(lists);
    EXPECT_FALSE(validator.AddField({"SEX", "NoSuchList", false}));
    EXPECT_TRUE(validator.AddField({"SEX", "SEX", false}));
    EXPECT_TRUE(validator.AddField({"Age", "", false}));  // no list: any non-blank value passes
    Episode episode;
    episode.Item("SEX") = "2";
    episode.Item("Age") = "anything";
    EXPECT_TRUE(validator.Validate(episode));
    EXPECT_TRUE(episode.errors.empty());
}

struct SingleCase {
    const char* title;
    bool optional;
    const char* replacement;
    const char* errorField;
    std::optional<std::string> sex;   // the item as sent; nullopt = absent
    std::optional<std::string> flag;  // "Flag" as sent
    bool ok;
    std::string errors;
    std::optional<std::string> sexAfter;
    std::optional<std::string> flagAfter;
};

TEST(EpisodeValidator, SingleItemRules) {
    const std::string blank = "SEX|||" + std::to_string(kBlank) + "|episode";
    const std::string invalid = "SEX|9||" + std::to_string(kInvalid) + "|episode";
    const SingleCase cases[] = {
        {"valid", false, "", "", "1", std::nullopt, true, "", "1", std::nullopt},
        {"absent required is inserted blank", false, "", "", std::nullopt, std::nullopt, false, blank, "",
         std::nullopt},
        {"empty required stays empty", false, "", "", "", std::nullopt, false, blank, "", std::nullopt},
        {"absent optional stays absent", true, "", "", std::nullopt, std::nullopt, true, "", std::nullopt,
         std::nullopt},
        {"empty optional", true, "", "", "", std::nullopt, true, "", "", std::nullopt},
        {"invalid raises the flag", false, "", "", "9", std::nullopt, false, invalid, "9", "F"},
        {"invalid optional too", true, "", "", "9", std::nullopt, false, invalid, "9", "F"},
        {"existing flag keeps its value", false, "", "", "9", "", false, invalid, "9", ""},
        {"replacement after the error", false, "1", "", "9", "X", false, invalid, "1", "X"},
        {"error field", false, "", "Gender", "9", std::nullopt, false,
         "Gender|9||" + std::to_string(kInvalid) + "|episode", "9", "F"},
        {"error field when blank", false, "", "Gender", std::nullopt, std::nullopt, false,
         "Gender|||" + std::to_string(kBlank) + "|episode", "", std::nullopt},
    };
    const ValidationListTable lists = Lists();
    for (const SingleCase& c : cases) {
        EpisodeValidator validator(lists);
        ASSERT_TRUE(validator.AddField({"SEX", "SEX", c.optional, c.replacement, c.errorField, "Flag"}));
        Episode episode;
        if (c.sex) episode.Item("SEX") = *c.sex;
        if (c.flag) episode.Item("Flag") = *c.flag;
        EXPECT_EQ(validator.Validate(episode), c.ok) << c.title;
        EXPECT_EQ(Describe(episode.errors), c.errors) << c.title;
        const std::string* sex = episode.FindItem("SEX");
        EXPECT_EQ(sex ? std::optional<std::string>(*sex) : std::nullopt, c.sexAfter) << c.title;
        const std::string* flag = episode.FindItem("Flag");
        EXPECT_EQ(flag ? std::optional<std::string>(*flag) : std::nullopt, c.flagAfter) << c.title;
    }
}

struct ArrayCase {
    const char* title;
    bool optional;
    const char* replacement;
    std::optional<TextList> diagnosis;
    bool ok;
    std::string errors;
    std::optional<TextList> diagnosisAfter;
};

TEST(EpisodeValidator, ArrayItemRules) {
    const auto invalidAt = [](const char* value, int index) {
        return std::string("Diagnosis|") + value + "|" + std::to_string(index) + "|" + std::to_string(kInvalid) +
               "|episode";
    };
    const ArrayCase cases[] = {
        {"valid", false, "", TextList{"A1", "B2"}, true, "", TextList{"A1", "B2"}},
        {"empty list passes", false, "", TextList{}, true, "", TextList{}},
        {"absent required is inserted empty", false, "", std::nullopt, false,
         "Diagnosis||0|" + std::to_string(kBlank) + "|episode", TextList{}},
        {"absent optional", true, "", std::nullopt, true, "", std::nullopt},
        {"optional skips empty elements", true, "", TextList{"", "A1", ""}, true, "", TextList{"", "A1", ""}},
        {"required checks empty elements", false, "", TextList{"A1", ""}, false, invalidAt("", 1), TextList{"A1", ""}},
        {"every invalid element, at its position", false, "", TextList{"X", "A1", "Y"}, false,
         invalidAt("X", 0) + "; " + invalidAt("Y", 2), TextList{"X", "A1", "Y"}},
        {"replacement per element", true, "REPL", TextList{"X", "A1", ""}, false, invalidAt("X", 0),
         TextList{"REPL", "A1", ""}},
    };
    const ValidationListTable lists = Lists();
    for (const ArrayCase& c : cases) {
        EpisodeValidator validator(lists);
        // The error field and flag are for single items only.
        ASSERT_TRUE(validator.AddField({"Diagnosis", "DIAG", c.optional, c.replacement, "Other", "Flag"}));
        Episode episode;
        if (c.diagnosis) episode.Array("Diagnosis") = *c.diagnosis;
        EXPECT_EQ(validator.Validate(episode), c.ok) << c.title;
        EXPECT_EQ(Describe(episode.errors), c.errors) << c.title;
        const TextList* after = episode.FindArray("Diagnosis");
        EXPECT_EQ(after ? std::optional<TextList>(*after) : std::nullopt, c.diagnosisAfter) << c.title;
        EXPECT_FALSE(episode.HasItem("Flag")) << c.title;
    }
}

TEST(EpisodeValidator, ItemsAreReadFromTheMapTheirKindNames) {
    const ValidationListTable lists = Lists();
    EpisodeValidator validator(lists);
    ASSERT_TRUE(validator.AddField({"Diagnosis", "DIAG", false}));
    ASSERT_TRUE(validator.AddField({"TraumaHRG", "DIAG", false}));  // not in the catalogue: checks nothing
    ASSERT_TRUE(validator.AddField({"SEX", "SEX", false}));
    ASSERT_TRUE(validator.AddField({"SEX", "", false}));  // a second rule for the same name runs too
    Episode episode;
    episode.Item("Diagnosis") = "A1";  // a text for an array item is not seen by array reads
    episode.Array("SEX") = {"1"};
    EXPECT_FALSE(validator.Validate(episode));
    EXPECT_EQ(Describe(episode.errors), "Diagnosis||0|2|episode; SEX|||2|episode; SEX|||2|episode");
    EXPECT_FALSE(episode.HasItem("TraumaHRG"));
    EXPECT_EQ(episode.FindArray("TraumaHRG"), nullptr);
}

}  // namespace
}  // namespace quorvane
