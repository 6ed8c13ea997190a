#include "plugin/request.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "fakemode.h"
#include "refdata/ruleengine.h"

namespace quorvane {
namespace {

using testing::FakeMode;

struct Response {
    int32_t result;
    std::string text;  // up to the NUL
};

Response Call(const ModeRegistry& registry, const char* request, size_t capacity = 1 << 16) {
    std::string buffer(capacity, 'x');
    const int32_t result = ProcessRequest(registry, request, buffer.data(), capacity);
    return {result, buffer.c_str()};
}

std::string Explained(const ModeRegistry& registry, const std::string& request) {
    std::string buffer(1 << 16, 'x');
    ExplainRequest(registry, {}, request.c_str(), buffer.data(), buffer.size());
    return buffer.c_str();
}

const std::string kUnknownMethodError =
    R"({"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL",)"
    R"("Value":"","Index":"","Section":"episode"})";
const std::string kInternalError =
    R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"})";

class ProcessRequestTest : public ::testing::Test {
protected:
    ProcessRequestTest() {
        apc.Fields().outputSpell = {"HRG", "Diagnosis", "TraumaHRG", "Id"};
        apc.Fields().outputEpisode = {"HRG"};
        registry.Register(apc);
        registry.Register(nrd);
    }
    FakeMode apc{"APC"};
    FakeMode nrd{"NRD"};
    ModeRegistry registry;
};

TEST_F(ProcessRequestTest, SmallBufferOrNoBufferWritesNothing) {
    std::string buffer(300, 'x');
    EXPECT_EQ(ProcessRequest(registry, R"({"Group":"APC"})", buffer.data(), 255), 0);
    EXPECT_EQ(buffer, std::string(300, 'x'));
    EXPECT_EQ(ProcessRequest(registry, R"({"Group":"APC"})", nullptr, 1000), 0);
    EXPECT_EQ(Call(registry, nullptr, 256).result, 3);
    EXPECT_EQ(Call(registry, nullptr, 256).text, "{}");
}

TEST_F(ProcessRequestTest, RequestsWithoutAUsableGroupGiveTheEmptyObject) {
    for (const char* request :
         {"", " ", "{}", R"({"Spell":{}})", R"({"Group":"APC"} x)", R"({"Group":"APC"}{})", R"({"Group":"APC",})",
          R"({"Group":5,"Spell":{}})", R"({"Group":null})", R"([{"Group":"APC"}])", R"("APC")", R"({'Group':'APC'})",
          R"({"group":"APC"})", "{\"Group\":\"APC\"} /* */"}) {
        const Response r = Call(registry, request);
        EXPECT_EQ(r.text, "{}") << request;
        EXPECT_EQ(r.result, 3) << request;
    }
}

TEST_F(ProcessRequestTest, UnknownGroupEchoesTheEpisodesWithTheUnknownMethodError) {
    apc.group = [](Spell&) -> bool { throw std::logic_error("must not be called"); };
    for (const char* group : {"RENAL", "apc", "APC ", " APC", "", "A\\u0000PC"}) {
        const std::string request = std::string(R"({"Group":")") + group +
                                    R"(","Spell":{"Id":"s","Episodes":[{"Id":"e1","HRG":"AA"},{"Age":"4"}]}})";
        EXPECT_EQ(Call(registry, request.c_str()).text,
                  R"({"Success":false,"Errors":[)" + kUnknownMethodError +
                      R"(],"Episodes":[{"Id":"e1","Success":false},{"Success":false}]})")
            << group;
    }
}

TEST_F(ProcessRequestTest, NRDReachesTheRenalMode) {
    int calls = 0;
    nrd.group = [&](Spell& spell) {
        ++calls;
        spell.success = true;
        return true;
    };
    EXPECT_EQ(Call(registry, R"({"Group":"NRD","Spell":{}})").text, R"({"Success":true,"Episodes":[]})");
    EXPECT_EQ(calls, 1);
}

TEST_F(ProcessRequestTest, SpellMembersBecomeItemsAndEpisodes) {
    ItemMap items;
    ArrayMap arrays;
    std::vector<Episode> episodes;
    apc.group = [&](Spell& spell) {
        items = spell.items;
        arrays = spell.arrayItems;
        episodes.assign(spell.episodes.begin(), spell.episodes.end());
        return true;
    };
    Call(registry, R"({"Group":"APC","Spell":{
        "Age":42, "SEX":"1", "SEX":"2", "Blank":"", "Flag":true, "None":null, "Obj":{"a":"b"},
        "Diagnosis":["A1", 7, null, "B2"], "Diagnosis":["C3"], "Empty":[], "Nested":[["X"]],
        "Episodes":[{"Id":"e1","Age":"40","Episodes":["x"],"Procedure":["P1",{}]}, 5, "e", [], null],
        "EpisodesLater":[{"Id":"e2"}], "Episode":[{"Id":"not an episode list"}],
        "EpisodesNotAnArray":{"Id":"e3"}, "Episodes2":"text"
    }})");
    const ItemMap expectedItems{{"SEX", "2"}, {"Blank", ""}};
    EXPECT_EQ(items, expectedItems);
    const ArrayMap expectedArrays{{"Diagnosis", {"A1", "B2", "C3"}}, {"Empty", {}}, {"Nested", {}}, {"Episode", {}}};
    EXPECT_EQ(arrays, expectedArrays);
    ASSERT_EQ(episodes.size(), 2u);
    const ItemMap firstItems{{"Id", "e1"}, {"Age", "40"}};
    EXPECT_EQ(episodes[0].items, firstItems);
    const ArrayMap firstArrays{{"Episodes", {"x"}}, {"Procedure", {"P1"}}};
    EXPECT_EQ(episodes[0].arrayItems, firstArrays);
    EXPECT_EQ(*episodes[1].FindItem("Id"), "e2");
}

TEST_F(ProcessRequestTest, SpellThatIsMissingOrNotAnObjectIsEmpty) {
    apc.group = [](Spell& spell) {
        spell.success = spell.items.empty() && spell.arrayItems.empty() && spell.episodes.empty();
        return true;
    };
    for (const char* request :
         {R"({"Group":"APC"})", R"({"Group":"APC","Spell":[{"Id":"x"}]})", R"({"Group":"APC","Spell":"Id"})"})
        EXPECT_EQ(Call(registry, request).text, R"({"Success":true,"Episodes":[]})") << request;
}

// Only the first member of a name counts, whatever comes after it; names that merely begin alike are others.
TEST_F(ProcessRequestTest, TheFirstOfARepeatedRootMemberCounts) {
    apc.group = [](Spell& spell) {
        spell.success = true;
        return true;
    };
    EXPECT_EQ(Call(registry, R"({"Groups":"NAC","Group":"APC","Group":"NAC","Spell":{"Id":"a","EpiDur":"5"},
        "Spell":{"Id":"b"},"ExtraSpellItems":"EpiDur","ExtraSpellItems":["EpiDur"]})")
                  .text,
              R"({"Success":true,"Id":"a","Id":"a","Episodes":[]})");
    EXPECT_EQ(Call(registry, R"({"Group":"APC","Spell":{"Id":"a","EpiDur":"5"},"ExtraSpellItems":["EpiDur"],
        "ExtraSpellItems":"EpiDur"})")
                  .text,
              R"({"Success":true,"Id":"a","Id":"a","EpiDur":"5","Episodes":[]})");
    EXPECT_EQ(Call(registry, R"({"Group":7,"Group":"APC"})").text, "{}");
    // Members of the same names deeper down are not the root's; the root's may come in any order.
    EXPECT_EQ(Call(registry, R"({"X":{"Group":"NAC","Spell":{"Id":"z"}},"Spell":{"Id":"a","EpiDur":"5"},
        "Y":[{"ExtraSpellItems":["Id"]}],"ExtraSpellItems":["EpiDur",["Id"],{"a":"Id"},5],"Group":"APC"})")
                  .text,
              R"({"Success":true,"Id":"a","Id":"a","EpiDur":"5","Episodes":[]})");
}

TEST_F(ProcessRequestTest, GroupedSpellWritesOutputAndExtraItemsInOrder) {
    apc.group = [](Spell& spell) {
        spell.success = true;
        spell.Item("HRG") = "AA01A";
        spell.Item("TraumaHRG") = "not in the catalogue";
        spell.Array("Diagnosis");  // present though empty
        for (Episode& episode : spell.episodes) {
            episode.success = true;
            episode.Item("HRG") = "E" + episode.Item("Id");
        }
        return true;
    };
    const Response r = Call(registry, R"({"Group":"APC","MaxErrors":"1","Spell":{"Id":"s1","SpellReportFlag":"1",
        "Episodes":[{"Id":"1","EpiDur":"3","GateTriggerField":"Diagnosis","DiagnosisCC":["X"]},{"Id":"2"}]},
        "ExtraSpellItems":["SpellReportFlag", 5, "PINV", "HRG", "EpiDur"],
        "ExtraEpisodeItems":["GateTriggerField", "EpiDur", "DiagnosisCC", "Id"]})");
    EXPECT_EQ(r.text,
              R"({"Success":true,"Id":"s1","HRG":"AA01A","Diagnosis":[],"Id":"s1","SpellReportFlag":"1","HRG":"AA01A",)"
              R"("Episodes":[{"Id":"1","Success":true,"HRG":"E1","EpiDur":"3","DiagnosisCC":["X"],"Id":"1"},)"
              R"({"Id":"2","Success":true,"HRG":"E2","Id":"2"}]})");
    EXPECT_EQ(r.result, static_cast<int32_t>(r.text.size() + 1));
}

TEST_F(ProcessRequestTest, OutputRecordMayBeAnEpisodeAndAbsentListsWriteNoItems) {
    apc.Fields().outputEpisode.clear();
    apc.group = [](Spell& spell) {
        spell.outputRecord = &spell.episodes.front();
        spell.episodes.front().Item("HRG") = "EP";
        return true;
    };
    const char* request = R"({"Group":"APC","Spell":{"Id":"s","HRG":"SP","Episodes":[{"Id":"e","EpiDur":"1"}]},
        "ExtraSpellItems":["EpiDur"],"ExtraEpisodeItems":["EpiDur"]})";
    EXPECT_EQ(Call(registry, request).text, R"({"Success":false,"Id":"s","HRG":"EP","Id":"e","EpiDur":"1",)"
                                            R"("Episodes":[{"Id":"e","Success":false,"EpiDur":"1"}]})");
    apc.listsAbsent = true;
    EXPECT_EQ(Call(registry, request).text, R"({"Success":false,"Episodes":[{"Id":"e","Success":false}]})");
}

TEST_F(ProcessRequestTest, FailedOrThrowingGroupingGivesTheInternalErrorWithoutOutputItems) {
    const std::function<bool(Spell&)> failures[] = {
        [](Spell&) { return false; },
        [](Spell&) -> bool { throw GroupingFault("bad rule kind"); },
        [](Spell&) -> bool { throw std::bad_alloc(); },
        [](Spell&) -> bool { throw 42; },
    };
    for (const auto& failure : failures) {
        apc.group = [&](Spell& spell) {
            spell.Item("HRG") = "AA01A";
            spell.episodes[0].success = true;
            spell.episodes[0].Item("HRG") = "AA01A";
            spell.episodes[0].AddError(
                MakeIndexedError("Diagnosis", "Q", 3, MessageCode::Invalid, ErrorSection::Spell));
            spell.AddError(MakeError("SPELL", "Zero episode spell", MessageCode::CustomText, ErrorSection::Spell));
            return failure(spell);
        };
        EXPECT_EQ(
            Call(registry, R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"e"}]}})").text,
            R"({"Success":false,"Errors":[{"Field":"SPELL","Message":"Zero episode spell","Value":"","Index":""},)" +
                kInternalError +
                R"(],"Episodes":[{"Id":"e","Success":true,"Errors":[{"Field":"Diagnosis","Message":"is invalid",)"
                R"("Value":"Q","Index":"3","Section":"spell"}]}]})");
    }
}

TEST_F(ProcessRequestTest, TextsAreEscapedAndUTF8PassesUnchanged) {
    apc.group = [](Spell&) { return true; };
    EXPECT_EQ(Call(registry, "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"a\\u0000b\\\"\\u001f\xc3\xa9\"}}").text,
              "{\"Success\":false,\"Id\":\"a\\u0000b\\\"\\u001F\xc3\xa9\",\"Id\":\"a\\u0000b\\\"\\u001F\xc3\xa9\","
              "\"Episodes\":[]}");
}

// Texts are decoded in a copy of the request, in the request's memory on the stack or, for a long
// request, on the heap; the caller's text stays as it was.
TEST_F(ProcessRequestTest, RequestsShortAndLongAreReadAlikeAndLeftUnchanged) {
    apc.group = [](Spell&) { return true; };
    const std::string head = R"({"Group":"APC","Spell":{"Id":")";
    const std::string tail = R"(\n\u00e9"}})";
    for (size_t length : {size_t{100}, size_t{16382}, size_t{16383}, size_t{16384}, size_t{16385}, size_t{40000}}) {
        const std::string id(length - head.size() - tail.size(), 'i');
        const std::string request = head + id + tail;
        ASSERT_EQ(request.size(), length);
        const std::string written = id + "\\n\xc3\xa9";
        EXPECT_EQ(Call(registry, request.c_str(), 1 << 17).text,
                  R"({"Success":false,"Id":")" + written + R"(","Id":")" + written + R"(","Episodes":[]})")
            << length;
        EXPECT_EQ(request, head + id + tail) << length;
    }
}

// A request nested deeper than the recursive parser reads is read again from the start by the
// iterative one, for an explanation too: both read it alike, with nothing read twice, and brackets
// inside texts count for nothing. The fifth level, an item array, is the deepest read; the limit is at the 32nd.
TEST_F(ProcessRequestTest, RequestsNestedShallowAndDeepAreReadAlike) {
    apc.group = [](Spell& spell) {
        spell.success = spell.episodes.size() == 2 && spell.FindArray("Diagnosis") != nullptr;
        return true;
    };
    const std::string body = R"("Spell":{"Id":"s","Diagnosis":["A1",["B"],{"c":"C"}],"Episodes":[{"Id":"e1","Pad":)";
    const std::string end = R"(}],"Episodes":[{"Id":"e2","X":"[{"}]},"Group":"APC"})";
    const std::string expected = R"({"Success":true,"Id":"s","Diagnosis":["A1"],"Id":"s",)"
                                 R"("Episodes":[{"Id":"e1","Success":false},)"
                                 R"({"Id":"e2","Success":false}]})";
    // The pad's first bracket is the fifth level.
    for (size_t depth : {size_t{1}, size_t{27}, size_t{28}, size_t{29}, size_t{1000}}) {
        const std::string pad = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_EQ(Call(registry, ("{" + body + pad + end).c_str()).text, expected) << depth;
        // An explanation is read again the same way; this mode records no steps.
        EXPECT_EQ(Explained(registry, "{" + body + pad + end),
                  expected.substr(0, expected.size() - 1) + ",\"Trace\":[]}")
            << depth;
        // Invalid past the depth the recursive parser gave up at: still no request.
        EXPECT_EQ(Call(registry, ("{" + body + std::string(depth, '[') + end).c_str()).text, "{}") << depth;
        EXPECT_EQ(Explained(registry, "{" + body + std::string(depth, '[') + end), "{}") << depth;
    }
}

TEST_F(ProcessRequestTest, ResponseTooLongForTheBufferIsCutAndGivesItsFullLength) {
    const std::string request = R"({"Group":"APC","Spell":{"Id":")" + std::string(300, 'i') + R"("}})";
    const Response full = Call(registry, request.c_str());
    const size_t n = full.text.size();
    ASSERT_GT(n, 256u);
    EXPECT_EQ(full.result, static_cast<int32_t>(n + 1));

    const Response exact = Call(registry, request.c_str(), n);
    EXPECT_EQ(exact.result, static_cast<int32_t>(n));
    EXPECT_EQ(exact.text, full.text.substr(0, n - 1));

    const Response oneMore = Call(registry, request.c_str(), n + 1);
    EXPECT_EQ(oneMore.result, static_cast<int32_t>(n + 1));
    EXPECT_EQ(oneMore.text, full.text);

    std::string buffer(n + 8, 'x');
    ASSERT_EQ(ProcessRequest(registry, request.c_str(), buffer.data(), 256), static_cast<int32_t>(n));
    EXPECT_EQ(buffer.substr(0, 255), full.text.substr(0, 255));
    EXPECT_EQ(buffer.substr(255), std::string(1, '\0') + std::string(n + 8 - 256, 'x'));
}

}  // namespace
}  // namespace quorvane
