#include "modes/common/unbundledfamilies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "support/referencebuilder.h"

namespace quorvane {
namespace {

using testing::ReferenceBuilder;

constexpr const char* kTables[] = {"UChem1", "Urehab", "URad"};

// The outputs of a code's entries, in the index's order, each marked when it counts days.
std::vector<std::string> Outputs(const UnbundledFamilies& families, std::string_view code) {
    std::vector<std::string> outputs;
    for (const UnbundledFamilies::Entry& entry : families.Find(code))
        outputs.push_back(entry.groups->front().outcomes.front().output + (entry.withRehabilitationDays ? "*" : ""));
    return outputs;
}

TEST(UnbundledFamilies, ACodeFindsTheTablesThatKnowItInTheirOrder) {
    ReferenceBuilder data;
    const std::string longCode = "A01+B02+C03";  // too long to pack
    data.AddOutcome("URad", "OPCS", "A1", "RA01Z", "", data.Always());
    data.AddOutcome("UChem1", "OPCS", "A1", "SB01Z", "", data.Always());
    data.AddOutcome("Urehab", "OPCS", "A1", "VC01Z", "", data.Always());
    data.AddOutcome("URad", "OPCS", "B1", "RA02Z", "", data.Always());
    data.AddOutcome("URad", "OPCS", longCode, "RA03Z", "", data.Always());
    data.AddOutcome("UChem1", "OPCS", longCode, "SB03Z", "", data.Always());
    // The same code under another trigger field is no family's.
    data.AddOutcome("UChem1", "TRETSPEF", "C1", "SB09Z", "", data.Always());
    data.AddOutcome("UDrugs", "OPCS", "D1", "XD01Z", "", data.Always());

    UnbundledFamilies families;
    ASSERT_TRUE(families.Prepare(data, kTables, std::size(kTables)));
    EXPECT_EQ(Outputs(families, "A1"), (std::vector<std::string>{"SB01Z", "VC01Z*", "RA01Z"}));
    EXPECT_EQ(Outputs(families, "B1"), (std::vector<std::string>{"RA02Z"}));
    EXPECT_EQ(Outputs(families, longCode), (std::vector<std::string>{"SB03Z", "RA03Z"}));
    for (const char* none : {"C1", "D1", "", "A", "A1 "}) EXPECT_TRUE(Outputs(families, none).empty()) << none;
}

TEST(UnbundledFamilies, AMissingTableLeavesTheIndexEmpty) {
    ReferenceBuilder data;
    data.AddOutcome("UChem1", "OPCS", "A1", "SB01Z", "", data.Always());
    data.AddOutcome("Urehab", "OPCS", "A1", "VC01Z", "", data.Always());
    UnbundledFamilies families;
    EXPECT_FALSE(families.Prepare(data, kTables, std::size(kTables)));
    EXPECT_TRUE(Outputs(families, "A1").empty());
    data.AddOutcome("URad", "OPCS", "B1", "RA02Z", "", data.Always());
    ASSERT_TRUE(families.Prepare(data, kTables, std::size(kTables)));
    EXPECT_EQ(Outputs(families, "A1"), (std::vector<std::string>{"SB01Z", "VC01Z*"}));
}

}  // namespace
}  // namespace quorvane
