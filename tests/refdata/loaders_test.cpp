#include "refdata/loaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "refdata/datafiles.h"

namespace quorvane {
namespace {

using testing::DataDirectory;
using testing::kTestKey;

class LoaderTest : public ::testing::Test {
protected:
    DataDirectory dir;
    ReferenceData data;

    std::string Write(const char* name, const std::string& plain) {
        dir.WriteEnciphered(name, plain);
        return dir.FilePath(name);
    }
    bool LoadRules(const std::string& plain) { return LoadRuleDefs(data, Write("RuleDefs.csv.enc", plain), kTestKey); }
    const RuleCondition& OnlyCondition(const char* rule) {
        const RuleDef* def = data.FindRule(rule);
        EXPECT_NE(def, nullptr) << rule;
        EXPECT_EQ(def == nullptr ? 0u : def->conditions.size(), 1u) << rule;
        static const RuleCondition none;
        return def == nullptr || def->conditions.empty() ? none : def->conditions[0];
    }
};

TEST_F(LoaderTest, ValidationListsKeepDistinctValuesUntilARecordOfAnotherWidth) {
    ASSERT_TRUE(LoadValidationLists(
        data, Write("v.enc", "SEX,1\nSEX,2\nSEX,1\n,\n,x\nADMIMETH,11\nbad,row,three\nLATE,1\n"), kTestKey));
    EXPECT_EQ(data.validationLists.size(), 3u);
    ASSERT_NE(data.FindValidationList("SEX"), nullptr);
    EXPECT_EQ(data.FindValidationList("SEX")->values.size(), 2u);
    ASSERT_NE(data.FindValidationList(""), nullptr);
    EXPECT_TRUE(data.FindValidationList("")->Contains(""));
    EXPECT_TRUE(data.FindValidationList("")->Contains("x"));
    EXPECT_TRUE(data.FindValidationList("ADMIMETH")->Contains("11"));
    EXPECT_FALSE(data.FindValidationList("ADMIMETH")->Contains("1"));
    EXPECT_EQ(data.FindValidationList("LATE"), nullptr);
}

TEST_F(LoaderTest, ListValuesAreWholeFieldNumbersOrMinusOne) {
    const std::pair<const char*, int32_t> values[] = {
        {"", -1},           {"7", 7},
        {"+5", 5},          {"-3", -3},
        {" 4", -1},         {"4a", -1},
        {"4 ", -1},         {"x", -1},
        {"0", 0},           {"2147483647", INT32_MAX},
        {"2147483648", -1}, {"-2147483648", INT32_MIN},
    };
    std::string plain;
    for (size_t i = 0; i < std::size(values); ++i) plain += "L,C" + std::to_string(i) + "," + values[i].first + "\n";
    plain += "L,C0,9\nM,C0,1\n";
    ASSERT_TRUE(LoadLists(data, Write("l.enc", plain), kTestKey));
    const CodeList* list = data.FindList("L");
    ASSERT_NE(list, nullptr);
    for (size_t i = 1; i < std::size(values); ++i) {
        const int32_t* value = list->Find("C" + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, values[i].second) << '"' << values[i].first << '"';
    }
    EXPECT_EQ(*list->Find("C0"), 9);  // the later row wins
    EXPECT_EQ(*data.FindList("M")->Find("C0"), 1);
    EXPECT_EQ(list->Find("C99"), nullptr);
}

TEST_F(LoaderTest, ListsFileStartingWithAnotherWidthLoadsNothing) {
    data.lists["Stale"];
    EXPECT_TRUE(LoadLists(data, Write("l.enc", "L,C\nL,C,1\n"), kTestKey));
    EXPECT_TRUE(data.lists.empty());
}

TEST_F(LoaderTest, RuleDefinitionKindsAndItemNames) {
    data.lists["Diag_CC_List"];
    data.lists["L"];
    ASSERT_TRUE(
        LoadRules("upper,DATAITEMINLIST,Procedure,1,2,,L\n"
                  "unknown,InList,Procedure,1,2,,L\n"
                  ",True,,,,,\n"
                  "cc,nesteddataiteminlist,Diagnosis,1,9,2,Diag_CC_List\n"
                  "plain,AllDataItemInList,Diagnosis,1,9,,L\n"
                  "dur,SumListValues,EpiDur,1,4,,L\n"
                  "dur0,SumListValues,EpiDur,1,04,,L\n"
                  "t,TRUE,,,,,\n"
                  "dgvp,dgvpinlist,DGVP,,,,L\n"));
    EXPECT_EQ(data.ruleDefs.size(), 7u);
    EXPECT_EQ(data.FindRule("unknown"), nullptr);
    EXPECT_EQ(data.FindRule(""), nullptr);
    EXPECT_EQ(OnlyCondition("upper").kind, RuleKind::DataItemInList);
    EXPECT_EQ(OnlyCondition("upper").itemKind, ItemKind::Array);
    EXPECT_EQ(OnlyCondition("cc").kind, RuleKind::NestedDataItemInList);
    EXPECT_EQ(OnlyCondition("cc").item, "DiagnosisCC");
    EXPECT_EQ(OnlyCondition("cc").itemKind, ItemKind::Array);
    EXPECT_EQ(OnlyCondition("plain").item, "Diagnosis");
    EXPECT_EQ(OnlyCondition("dur").item, "EpiDurArray");
    EXPECT_EQ(OnlyCondition("dur").itemKind, ItemKind::Array);
    EXPECT_EQ(OnlyCondition("dur").to, 4);
    EXPECT_EQ(OnlyCondition("dur0").item, "EpiDur");
    EXPECT_EQ(OnlyCondition("dur0").itemKind, ItemKind::Single);
    EXPECT_EQ(OnlyCondition("t").kind, RuleKind::True);
    EXPECT_EQ(OnlyCondition("t").itemKind, ItemKind::Unknown);
    EXPECT_EQ(OnlyCondition("dgvp").kind, RuleKind::DGVPInList);
}

// Explanations name rules and lists: each knows its own name, the key it is stored under.
TEST_F(LoaderTest, RulesAndListsKnowTheirNames) {
    ASSERT_TRUE(LoadLists(data, Write("Lists.csv.enc", "L1,A,1\nL2,B,\nL1,C,2\n"), kTestKey));
    ASSERT_TRUE(LoadRules("r1,True,,,,,\nr2,DataItemInList,SEX,1,1,,L2\nr1,DataItemInList,SEX,1,1,,L1\n"));
    for (const char* name : {"L1", "L2"}) EXPECT_EQ(data.FindList(name)->name, name);
    for (const char* name : {"r1", "r2"}) EXPECT_EQ(data.FindRule(name)->name, name);
    EXPECT_EQ(data.FindRule("r1")->conditions.size(), 2u);
}

TEST_F(LoaderTest, RuleDefinitionNumbers) {
    data.lists["L"];
    struct Case {
        const char* columns;
        int32_t from;
        int32_t to;
        int16_t threshold;
    };
    const Case cases[] = {
        {"2,5,3", 2, 5, 3},          {"-1,+7,", -1, 7, 0},
        {"abc,5,3", 1, 1, 0},        {" 2,5,3", 1, 1, 0},
        {"2,5,3x", 1, 1, 0},         {"2,5,65537", 2, 5, 1},
        {"2,5,40000", 2, 5, -25536}, {"2,5,-1", 2, 5, -1},
        {"2,5,2147483648", 1, 1, 0}, {"1,2147483647,32768", 1, INT32_MAX, -32768},
    };
    std::string plain;
    for (size_t i = 0; i < std::size(cases); ++i)
        plain += "r" + std::to_string(i) + ",DataItemInList,Procedure," + cases[i].columns + ",L\n";
    ASSERT_TRUE(LoadRules(plain));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RuleCondition& condition = OnlyCondition(("r" + std::to_string(i)).c_str());
        EXPECT_EQ(condition.from, cases[i].from) << cases[i].columns;
        EXPECT_EQ(condition.to, cases[i].to) << cases[i].columns;
        EXPECT_EQ(condition.threshold, cases[i].threshold) << cases[i].columns;
    }
}

TEST_F(LoaderTest, EmptyPositionAndListColumnsKeepThePreviousRowsAcrossRules) {
    data.lists["L"];
    data.lists["M"];
    ASSERT_TRUE(
        LoadRules("first,DataItemInList,Procedure,,,,\n"
                  "a,DataItemInList,Procedure,2,6,,L\n"
                  "a,DataItemInList,Procedure,,,1,\n"
                  "b,SumListValues,Procedure,3,,,Default\n"
                  "c,DataItemInList,Procedure,,8,,M\n"
                  "skipped,Nothing,Procedure,9,9,,L\n"
                  "d,DataItemInList,Procedure,x,,,\n"
                  "e,DataItemInList,Procedure,,,,\n"));
    const CodeList* l = data.FindList("L");
    const CodeList* m = data.FindList("M");
    const RuleCondition& first = OnlyCondition("first");
    EXPECT_EQ(first.from, 1);
    EXPECT_EQ(first.to, INT32_MAX);
    EXPECT_EQ(first.list, nullptr);
    const RuleDef* a = data.FindRule("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->conditions.size(), 2u);
    EXPECT_EQ(a->conditions[1].from, 2);
    EXPECT_EQ(a->conditions[1].to, 6);
    EXPECT_EQ(a->conditions[1].threshold, 1);
    EXPECT_EQ(a->conditions[1].list, l);
    EXPECT_EQ(OnlyCondition("b").from, 3);
    EXPECT_EQ(OnlyCondition("b").to, 6);
    EXPECT_EQ(OnlyCondition("b").threshold, 0);
    EXPECT_EQ(OnlyCondition("b").list, l);
    EXPECT_EQ(OnlyCondition("c").from, 3);
    EXPECT_EQ(OnlyCondition("c").to, 8);
    EXPECT_EQ(OnlyCondition("c").list, m);
    // An unreadable number resets the positions, and later rows keep the reset ones.
    EXPECT_EQ(OnlyCondition("d").from, 1);
    EXPECT_EQ(OnlyCondition("d").to, 1);
    EXPECT_EQ(OnlyCondition("d").list, m);
    EXPECT_EQ(OnlyCondition("e").from, 1);
    EXPECT_EQ(OnlyCondition("e").to, 1);
}

TEST_F(LoaderTest, RuleWithAMissingListStopsTheLoad) {
    data.lists["L"];
    try {
        LoadRules("kept,True,,,,,\nlost,DataItemInList,Procedure,1,1,,Nowhere\nafter,True,,,,,\n");
        FAIL() << "no load error";
    } catch (const char* message) {
        EXPECT_STREQ(message, "InputRules - Rule list missing from list database");
    }
    EXPECT_NE(data.FindRule("kept"), nullptr);
    EXPECT_EQ(data.FindRule("lost"), nullptr);
    EXPECT_EQ(data.FindRule("after"), nullptr);
}

class TriggerLoaderTest : public LoaderTest {
protected:
    TriggerLoaderTest() {
        for (const char* rule : {"A", "B", "R1", "R2"}) data.ruleDefs[rule];
    }
    bool LoadTriggerRows(const std::string& rows) {
        return LoadTriggers(data, Write("t.enc", "Table,Field,Value,Rule,Output,Note,Gate,Error\n" + rows), kTestKey);
    }
};

TEST_F(TriggerLoaderTest, ConsecutiveRowsWithOneGateShareAGroup) {
    ASSERT_TRUE(
        LoadTriggerRows("Core1,ICD,X1,R1,H1,,A,\n"
                        "Core1,ICD,X1,R2,H2,,A,UZ13\n"
                        "Core1,ICD,X1,R1,H3,,B,\n"
                        "Core1,ICD,X1,R2,H4,,A,,extra,fields\n"
                        "Core1,ICD,X2,R1,,,Missing,\n"
                        "Core1,OPCS,X1,R1,H5,,B,\n"
                        "short,row\n"
                        "Core1,ICD,X1,R1,H6,,A,\n"));
    const GateGroups* groups = data.FindGroups("Core1", "ICD", "X1");
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->size(), 3u);
    EXPECT_EQ((*groups)[0].gate, data.FindRule("A"));
    ASSERT_EQ((*groups)[0].outcomes.size(), 2u);
    EXPECT_EQ((*groups)[0].outcomes[0].output, "H1");
    EXPECT_EQ((*groups)[0].outcomes[0].errorCode, "");
    EXPECT_EQ((*groups)[0].outcomes[0].rule, data.FindRule("R1"));
    EXPECT_EQ((*groups)[0].outcomes[1].errorCode, "UZ13");
    EXPECT_EQ((*groups)[1].gate, data.FindRule("B"));
    EXPECT_EQ((*groups)[2].gate, data.FindRule("A"));
    ASSERT_EQ((*groups)[2].outcomes.size(), 1u);
    EXPECT_EQ((*groups)[2].outcomes[0].output, "H4");
    // A row without output is passed over before its rules are looked up.
    EXPECT_EQ(data.FindGroups("Core1", "ICD", "X2"), nullptr);
    EXPECT_NE(data.FindGroups("Core1", "OPCS", "X1"), nullptr);
    EXPECT_EQ(data.FindGroups("Table", "Field", "Value"), nullptr);
    const TriggerValueMap* icd = data.FindTriggers("Core1", "ICD");
    ASSERT_NE(icd, nullptr);
    EXPECT_EQ(FindGroups(*icd, "X1"), groups);
    EXPECT_EQ(FindGroups(*icd, "X9"), nullptr);
    EXPECT_EQ(data.FindTriggers("Core1", "Nothing"), nullptr);
    EXPECT_EQ(data.FindTriggers("Nothing", "ICD"), nullptr);
}

TEST_F(TriggerLoaderTest, CombinationFieldOfCoreAndURadTablesIsStoredAsOPCS) {
    ASSERT_TRUE(
        LoadTriggerRows("Core4,Combination,P1,R1,H1,,A,\n"
                        "URad,Combination,P1,R1,H1,,A,\n"
                        "Cor,Combination,P1,R1,H1,,A,\n"
                        "HRG6,Combination,P1,R1,H1,,A,\n"
                        "Core4,combination,P1,R1,H1,,A,\n"));
    EXPECT_NE(data.FindGroups("Core4", "OPCS", "P1"), nullptr);
    EXPECT_EQ(data.FindTriggers("Core4", "Combination"), nullptr);
    EXPECT_NE(data.FindGroups("Core4", "combination", "P1"), nullptr);
    EXPECT_NE(data.FindGroups("URad", "OPCS", "P1"), nullptr);
    EXPECT_NE(data.FindGroups("Cor", "Combination", "P1"), nullptr);
    EXPECT_NE(data.FindGroups("HRG6", "Combination", "P1"), nullptr);
}

// Each row keeps the physical line it starts on (the header is line 1) and its table and field as the
// file names them, also where the field is stored under another name.
TEST_F(TriggerLoaderTest, RowsKeepTheirLineAndTheirTableAndFieldAsTheFileNamesThem) {
    ASSERT_TRUE(
        LoadTriggerRows("Core1,ICD,X1,R1,H1,\"a note\nof two lines\",A,\n"
                        "Core1,OPCS,P1,R1,H2,,A,\n"
                        "Core1,Combination,P1,R2,H3,,A,\n"
                        "Core1,ICD,X2,R1,,,A,\n"
                        "Core1,ICD,X1,R2,H4,,B,\n"));
    const auto expect = [&](const RuleOutcome& outcome, uint32_t line, const char* table, const char* field) {
        EXPECT_EQ(outcome.row, line) << outcome.output;
        ASSERT_LT(outcome.origin, data.triggerOrigins.size());
        EXPECT_EQ(data.triggerOrigins[outcome.origin].table, table) << outcome.output;
        EXPECT_EQ(data.triggerOrigins[outcome.origin].field, field) << outcome.output;
    };
    const GateGroups& x1 = *data.FindGroups("Core1", "ICD", "X1");
    expect(x1[0].outcomes[0], 2, "Core1", "ICD");
    expect(x1[1].outcomes[0], 7, "Core1", "ICD");
    const GateGroups& p1 = *data.FindGroups("Core1", "OPCS", "P1");
    expect(p1[0].outcomes[0], 4, "Core1", "OPCS");
    expect(p1[0].outcomes[1], 5, "Core1", "Combination");
    EXPECT_EQ(data.triggerOrigins.size(), 3u);
}

TEST_F(TriggerLoaderTest, MissingOutcomeOrGateRuleStopsTheLoad) {
    for (const char* row : {"T,F,V,Nowhere,H,,A,\n", "T,F,V,R1,H,,Nowhere,\n"}) {
        try {
            LoadTriggerRows(std::string("T,F,Kept,R1,H,,A,\n") + row + "T,F,After,R1,H,,A,\n");
            ADD_FAILURE() << "no load error for " << row;
        } catch (const char* message) {
            EXPECT_STREQ(message, "ImportTriggers  - Rule missing from table");
        }
        EXPECT_NE(data.FindGroups("T", "F", "Kept"), nullptr);
        EXPECT_EQ(data.FindGroups("T", "F", "V"), nullptr);
        EXPECT_EQ(data.FindGroups("T", "F", "After"), nullptr);
    }
}

TEST_F(LoaderTest, CombinationRowsListReplacementsInFileOrder) {
    data.ruleDefs["R1"];
    data.ruleDefs["R2"];
    const std::string path =
        Write("c.enc", "Code,Rule,Replacement\nP1,R1,N1\n,Nowhere,N0\nP1,R2,N2\nP2,R2,N3\nP3,R1\nP4,R1,N4\n");
    ASSERT_TRUE(LoadCombination(data, path, kTestKey));
    const auto* p1 = data.FindCombination("P1");
    ASSERT_NE(p1, nullptr);
    ASSERT_EQ(p1->size(), 2u);
    EXPECT_EQ((*p1)[0].output, "N1");
    EXPECT_EQ((*p1)[0].rule, data.FindRule("R1"));
    EXPECT_EQ((*p1)[1].output, "N2");
    EXPECT_EQ((*p1)[1].errorCode, "");
    EXPECT_NE(data.FindCombination("P2"), nullptr);
    EXPECT_EQ(data.FindCombination("P4"), nullptr);
    EXPECT_EQ(data.FindCombination("Code"), nullptr);

    try {
        LoadCombination(data, Write("c.enc", "h\nP1,R1,N1\nP2,Nowhere,N2\n"), kTestKey);
        FAIL() << "no load error";
    } catch (const char* message) {
        EXPECT_STREQ(message, "ImportCombination - Rule missing from table");
    }
    EXPECT_NE(data.FindCombination("P1"), nullptr);
    EXPECT_EQ(data.FindCombination("P2"), nullptr);
}

TEST_F(LoaderTest, CodeTableKeepsErrorHRGsOfTheHRG6Scheme) {
    ASSERT_TRUE(LoadCode(data,
                         Write("code.enc",
                               "HRG6,x,UZ01Z,First\nHRG6,x,AA01A,Not an error\nhrg6,x,UZ02Z,Case\n"
                               "HRG6 ,x,UZ03Z,Blank\nHRG6,x,UZ01Z,Replaced\nHRG6,x,UZ04Z\nHRG6,x,UZ05Z,Late\n"),
                         kTestKey));
    ASSERT_NE(data.FindCode("UZ01Z"), nullptr);
    EXPECT_EQ(*data.FindCode("UZ01Z"), "Replaced");
    EXPECT_EQ(data.code.size(), 1u);
}

TEST_F(LoaderTest, LoadersReportAMissingFileAndLeaveTheirTableEmpty) {
    data.validationLists["v"];
    data.lists["l"];
    data.ruleDefs["r"];
    data.triggers["t"];
    data.combination["c"];
    data.code["UZ01Z"];
    const std::string missing = dir.FilePath("missing.enc");
    EXPECT_FALSE(LoadValidationLists(data, missing, kTestKey));
    EXPECT_FALSE(LoadLists(data, missing, kTestKey));
    EXPECT_FALSE(LoadRuleDefs(data, missing, kTestKey));
    EXPECT_FALSE(LoadTriggers(data, missing, kTestKey));
    EXPECT_FALSE(LoadCombination(data, missing, kTestKey));
    EXPECT_FALSE(LoadCode(data, missing, kTestKey));
    EXPECT_TRUE(data.validationLists.empty() && data.lists.empty() && data.ruleDefs.empty() && data.triggers.empty() &&
                data.combination.empty() && data.code.empty());
}

}  // namespace
}  // namespace quorvane
