// Requests built to break a parser or a mode come back with a well-formed response.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "support/heappeak.h"
#include "support/preparedprocessor.h"

namespace quorvane {
namespace {

// The response must be one JSON object; returns it parsed.
rapidjson::Document ParseResponse(const std::string& response) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(response.c_str(), response.size());
    EXPECT_FALSE(doc.HasParseError()) << response.substr(0, 200);
    EXPECT_TRUE(doc.IsObject()) << response.substr(0, 200);
    return doc;
}

std::string Repeated(const std::string& text, size_t count, const std::string& separator = ",") {
    std::string repeated;
    for (size_t i = 0; i < count; ++i) repeated += (i == 0 ? "" : separator) + text;
    return repeated;
}

// Array items of names no grouping knows: each has an entry of its own in its record's index.
std::string ItemsWithoutSlots(int count) {
    std::string items;
    for (int i = 0; i < count; ++i) items += ",\"N" + std::to_string(i) + "\":[\"\"]";
    return items;
}

// The response, and the most heap the call held at once (not counting the response buffer).
std::pair<std::string, size_t> GroupCountingHeap(Processor& processor, const std::string& request) {
    const std::string response = testing::Group(processor, request);
    std::vector<char> buffer(response.size() + 1);
    testing::HeapPeak peak;
    processor.Process(0, request.c_str(), buffer.data(), buffer.size());
    return {response, peak.Bytes()};
}

std::string Nested(size_t depth, char open, char close, const std::string& inner) {
    std::string text(depth, open);
    text += inner;
    text.append(depth, close);
    return text;
}

TEST(HostileRequest, AMillionNestingLevelsAreRejectedWithoutRecursion) {
    Processor& processor = testing::PreparedProcessor();
    const size_t depth = 1000000;
    EXPECT_EQ(testing::Group(processor, Nested(depth, '[', ']', "")), "{}");
    std::string objects;
    for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1";
    objects.append(depth, '}');
    EXPECT_EQ(testing::Group(processor, objects), "{}");
    // Deep but valid values inside an otherwise sound request are ignored, not recursed into.
    const std::string request = "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"1\",\"Deep\":" + Nested(depth, '[', ']', "") +
                                ",\"Episodes\":[{\"Id\":\"1\",\"X\":" + Nested(depth, '{', '}', "") + "}]}}";
    // Objects nested with no member are invalid JSON; the request must still come back defined.
    ParseResponse(testing::Group(processor, request));
    const std::string valid = "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"1\",\"Deep\":" + Nested(depth, '[', ']', "") +
                              ",\"Episodes\":[{\"Id\":\"1\"}]}}";
    auto doc = ParseResponse(testing::Group(processor, valid));
    EXPECT_TRUE(doc.HasMember("Episodes"));
}

// Whatever a request's shape, a call holds on the heap no more than a multiple of its request and
// response sizes: nothing grows with the square of a count.
TEST(HostileRequest, HeapStaysWithinAMultipleOfTheRequestAndResponse) {
    Processor& processor = testing::PreparedProcessor();
    const std::string episode = R"({"Id":"1","Age":"67","SEX":"1","EpiDur":"4","MAINSPEF":"300","TRETSPEF":"320",)";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an array member repeated 4,000 times", R"({"Group":"APC","Spell":{"Episodes":[)" + episode +
                                                     Repeated(R"("Diagnosis":["I210","A01"])", 4000) + "}]}}"},
        {"a spell array member repeated 4,000 times",
         R"({"Group":"NAC","Spell":{)" + Repeated(R"("Procedure":["S062"])", 4000) + R"(,"Episodes":[{}]}})"},
        {"20,000 codes in one array", R"({"Group":"APC","Spell":{"Episodes":[)" + episode + R"("Diagnosis":[)" +
                                          Repeated(R"("I210")", 20000) + "]}]}}"},
        {"4,000 episodes of one item in an unknown mode",
         R"({"Group":"XYZ","Spell":{"Episodes":[)" + Repeated(R"({"Id":""})", 4000) + "]}}"},
        {"4,000 episodes of one item",
         R"({"Group":"ACC","Spell":{"Episodes":[)" + Repeated(R"({"Id":"","A":""})", 4000) + "]}}"},
        {"4,000 items of names with no slot",
         R"({"Group":"EM","Spell":{"Episodes":[{"X":"")" + ItemsWithoutSlots(4000) + "}]}}"},
        {"an extra item asked for 2,000 times of 50 episodes",
         R"({"Group":"NRD","ExtraEpisodeItems":[)" + Repeated(R"("HRG")", 2000) + R"(],"Spell":{"Episodes":[)" +
             Repeated(R"({"Id":"1","RenalMod":"HD"})", 50) + "]}}"},
        {"100,000 levels of nesting",
         R"({"Group":"APC","Spell":{"Deep":)" + Nested(100000, '[', ']', "") + R"(,"Episodes":[{"Id":"1"}]}})"},
    };
    for (const auto& [what, request] : cases) {
        const auto [response, heap] = GroupCountingHeap(processor, request);
        // Each of these outgrows the request's memory on the stack, so the count is seen at work.
        EXPECT_GT(heap, request.size()) << what;
        EXPECT_LE(heap, testing::CallHeapBound(request.size(), response.size()))
            << what << ": request " << request.size() << " bytes, response " << response.size();
        ParseResponse(response);
    }
}

// Members of one name add to one array, as one array of all their elements would.
TEST(HostileRequest, RepeatedArrayMembersAccumulate) {
    Processor& processor = testing::PreparedProcessor();
    const std::string head = R"({"Group":"APC","Spell":{"Episodes":[{"Id":"1","Age":"67","SEX":"1","EpiDur":"4",)";
    for (size_t repeats : {size_t{2}, size_t{3000}}) {
        const std::string repeated = head + Repeated(R"("Diagnosis":["I210","A01"])", repeats) + "}]}}";
        const std::string once = head + R"("Diagnosis":[)" + Repeated(R"("I210","A01")", repeats) + "]}]}}";
        EXPECT_EQ(testing::Group(processor, repeated), testing::Group(processor, once)) << repeats;
    }
}

TEST(HostileRequest, AHundredMegabyteRequestIsGrouped) {
    Processor& processor = testing::PreparedProcessor();
    const std::string request = "{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"1\",\"Filler\":\"" +
                                std::string(100u << 20, 'x') + "\",\"Episodes\":[{\"Id\":\"e\"}]}}";
    auto doc = ParseResponse(testing::Group(processor, request));
    ASSERT_TRUE(doc.HasMember("Episodes"));
    EXPECT_EQ(doc["Episodes"].Size(), 1u);
}

TEST(HostileRequest, ASpellOfAHundredThousandEpisodesIsGrouped) {
    Processor& processor = testing::PreparedProcessor();
    std::string request = "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"s\",\"Episodes\":[";
    for (int i = 0; i < 100000; ++i) {
        if (i) request += ',';
        request += "{\"Id\":\"" + std::to_string(i) +
                   "\",\"Age\":\"40\",\"SEX\":\"1\",\"Diagnosis\":[\"I210\"],\"EpiDur\":\"1\"}";
    }
    request += "]}}";
    auto doc = ParseResponse(testing::Group(processor, request));
    ASSERT_TRUE(doc.HasMember("Episodes"));
    EXPECT_EQ(doc["Episodes"].Size(), 100000u);
    EXPECT_FALSE(doc["Success"].GetBool());
}

TEST(HostileRequest, NulEscapesInvalidUtf8AndHugeNumbersGiveDefinedResponses) {
    Processor& processor = testing::PreparedProcessor();
    const std::vector<std::string> requests = {
        "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"a\\u0000b\",\"Episodes\":[{\"Id\":\"\\u0000\",\"Diagnosis\":["
        "\"I2\\u00000\"]}]}"
        ",\"ExtraSpellItems\":[\"Id\\u0000\"],\"ExtraEpisodeItems\":[\"Id\"]}",
        "{\"Group\":\"AP\\u0000C\",\"Spell\":{}}",
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"\xff\xfe\xc0\x80\",\"Episodes\":[{\"Id\":\"\xed\xa0\x80\"}]}}",
        "{\"Group\":\"APC\",\"MaxErrors\":1e400,\"Spell\":{}}",
        "{\"Group\":\"APC\",\"MaxErrors\":-1e-400,\"Spell\":{\"Age\":123456789012345678901234567890}}",
        "{\"Group\":\"NCC\",\"Spell\":{\"Episodes\":[{\"PerWt\":\"99999999999999999999\",\"CCDate\":\"\\u0000\"}]}}",
    };
    for (const std::string& request : requests) ParseResponse(testing::Group(processor, request));
    // A NUL inside a text is kept and written back escaped.
    const std::string echoed =
        testing::Group(processor, "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":[{\"Id\":\"a\\u0000b\"}]}}");
    EXPECT_NE(echoed.find("a\\u0000b"), std::string::npos) << echoed;
}

TEST(HostileRequest, EveryJsonTypeInEveryPositionGivesAnObject) {
    Processor& processor = testing::PreparedProcessor();
    const std::vector<std::string> values = {"null",
                                             "true",
                                             "false",
                                             "0",
                                             "-1.5e3",
                                             "\"\"",
                                             "\"APC\"",
                                             "[]",
                                             "{}",
                                             "[1,\"a\",null,[],{}]",
                                             "{\"a\":1,\"b\":[\"x\"]}"};
    const std::vector<std::string> templates = {
        "@",
        "{\"Group\":@}",
        "{\"Group\":\"APC\",\"Spell\":@}",
        "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":@}}",
        "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":[@]}}",
        "{\"Group\":\"APC\",\"Spell\":{\"Episodes\":[{\"Diagnosis\":@,\"Id\":@}]}}",
        "{\"Group\":\"NAC\",\"Spell\":{\"Id\":@,\"Episodes\":[{\"Procedure\":[@]}]}}",
        "{\"Group\":\"EM\",\"Spell\":{\"Episodes\":[{\"Invest\":@,\"Treat\":[@]}]},\"ExtraSpellItems\":@}",
        "{\"Group\":\"PCC\",\"Spell\":{\"Episodes\":[{},{}]},\"ExtraEpisodeItems\":[@],\"MaxErrors\":@}",
        "{\"Group\":\"ACC\",\"Spell\":{\"Episodes\":[{\"ACC_CCUF\":@}],\"Episodes2\":@}}",
    };
    for (const std::string& tmpl : templates)
        for (const std::string& value : values) {
            std::string request;
            for (char c : tmpl) request += c == '@' ? value : std::string(1, c);
            ParseResponse(testing::Group(processor, request));
        }
}

}  // namespace
}  // namespace quorvane
