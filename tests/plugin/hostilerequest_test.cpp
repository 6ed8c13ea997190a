// Requests built to break a parser or a mode come back with a well-formed response.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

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
