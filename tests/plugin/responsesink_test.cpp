#include "plugin/responsesink.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

// Writes {"a":"b"} (9 characters) through the sink into a 16-byte buffer of 'x', of which the sink
// is told `capacity`; returns the result and the whole physical buffer.
std::pair<int32_t, std::string> WriteSmallObject(uint64_t capacity, bool nullBuffer = false) {
    std::string buffer(16, 'x');
    ResponseSink sink(nullBuffer ? nullptr : buffer.data(), capacity);
    JsonWriter writer(sink);
    writer.StartObject();
    WriteMember(writer, "a", "b");
    writer.EndObject();
    sink.Terminate();
    return {sink.Result(), buffer};
}

TEST(ResponseSink, StoresWhatFitsCountsEverythingAndEndsInNul) {
    using namespace std::string_literals;
    const struct {
        uint64_t capacity;
        bool nullBuffer;
        int32_t result;
        std::string buffer;
    } cases[] = {
        {16, false, 10, "{\"a\":\"b\"}\0xxxxxx"s},  // fits: text, NUL, length + 1
        {10, false, 10, "{\"a\":\"b\"}\0xxxxxx"s},  // exactly one byte to spare
        {9, false, 9, "{\"a\":\"b\"\0xxxxxxx"s},    // exactly the text: last character gives way to NUL
        {5, false, 9, "{\"a\"\0xxxxxxxxxxx"s},      // cut short; nothing stored past the capacity
        {1, false, 9, "\0xxxxxxxxxxxxxxx"s},       {0, false, 9, "xxxxxxxxxxxxxxxx"s},  // nothing stored at all
        {16, true, 9, "xxxxxxxxxxxxxxxx"s},  // a null buffer counts as no room
    };
    for (const auto& c : cases) {
        const auto [result, buffer] = WriteSmallObject(c.capacity, c.nullBuffer);
        EXPECT_EQ(result, c.result) << "capacity " << c.capacity;
        EXPECT_EQ(buffer, c.buffer) << "capacity " << c.capacity;
    }
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequiresAndCopiesOtherBytes) {
    std::string buffer(256, 'x');
    ResponseSink sink(buffer.data(), buffer.size());
    JsonWriter writer(sink);
    writer.StartArray();
    using namespace std::string_literals;
    WriteText(writer, "\0\x01\x1f\b\t\n\r\"\\"s);
    WriteText(writer, "/\x7f\xc3\xa9\xe2\x82\xac\xff"s);  // UTF-8 and even a stray byte go through unchanged
    writer.Bool(true);
    writer.Bool(false);
    writer.EndArray();
    sink.Terminate();
    const std::string expected =
        R"(["\u0000\u0001\u001F\b\t\n\r\"\\",)"s + "\"/\x7f\xc3\xa9\xe2\x82\xac\xff\",true,false]";
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    EXPECT_EQ(sink.Result(), static_cast<int32_t>(expected.size() + 1));
}

// The base writer, escaping a byte at a time, is the reference for JsonWriter's strings.
std::string BaseWriterObject(const std::vector<std::string>& texts) {
    rapidjson::StringBuffer reference;
    rapidjson::Writer<rapidjson::StringBuffer> base(reference);
    base.StartObject();
    for (const std::string& text : texts) {
        base.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        base.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    base.EndObject();
    return {reference.GetString(), reference.GetSize()};
}

// Writes every text as key and value; the result, and the whole buffer of `room` bytes.
std::pair<int32_t, std::string> JsonWriterObject(const std::vector<std::string>& texts, size_t capacity, size_t room) {
    std::string buffer(room, '#');
    ResponseSink sink(buffer.data(), capacity);
    JsonWriter writer(sink);
    writer.StartObject();
    for (const std::string& text : texts) WriteMember(writer, text, text);
    writer.EndObject();
    return {sink.Result(), buffer};
}

TEST(JsonWriter, EscapesEveryByteAtEveryPositionAsTheBaseWriterDoes) {
    // Strings are tested for escapes a word at a time: one byte at each position of strings of every
    // length up to three words, bytes that must be escaped and their neighbours that must not.
    std::vector<std::string> texts;
    for (const char c : {'"', '\\', '\0', '\x1f', '\n', ' ', '!', '#', '[', ']', '\x7f', '\x80', '\xff'})
        for (size_t length = 1; length <= 24; ++length)
            for (size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text[at] = c;
                texts.push_back(text);
            }
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    texts.push_back(every);
    const std::string expected = BaseWriterObject(texts);
    const auto [result, buffer] = JsonWriterObject(texts, expected.size(), expected.size());
    EXPECT_EQ(result, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(buffer, expected);
}

TEST(JsonWriter, StoresThePrefixAtEveryCapacityWhereverItCutsAString) {
    using namespace std::string_literals;
    // Plain members go out whole when they fit: the first one (no comma), one between escaped ones, the last.
    const std::vector<std::string> texts = {
        "Id", "\"\\\n"s, "abc\u0001"s, "", "\x1f"s + "plain text" + "\f", "GroupingMethodFlag"};
    const std::string expected = BaseWriterObject(texts);
    for (size_t capacity = 0; capacity <= expected.size() + 1; ++capacity) {
        const auto [result, buffer] = JsonWriterObject(texts, capacity, expected.size() + 8);
        ASSERT_EQ(result, static_cast<int32_t>(expected.size())) << "capacity " << capacity;
        const size_t stored = std::min(capacity, expected.size());
        ASSERT_EQ(buffer.substr(0, stored), expected.substr(0, stored)) << "capacity " << capacity;
        ASSERT_EQ(buffer.substr(stored), std::string(buffer.size() - stored, '#')) << "capacity " << capacity;
    }
}
// Array members, and true and false members between them.
TEST(JsonWriter, WritesArrayAndBoolMembersAsTheBaseWriterDoesAtEveryCapacity) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::vector<std::string>>> members = {
        {"Diagnosis", {"A01", "B2"}}, {"Empty", {}}, {"One", {""}}, {"Escaped", {"ok", "tab\t"s}}, {"Last", {"Z"}}};
    rapidjson::StringBuffer reference;
    rapidjson::Writer<rapidjson::StringBuffer> base(reference);
    base.StartObject();
    base.Key("Success");
    base.Bool(true);
    for (const auto& [key, texts] : members) {
        base.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        base.StartArray();
        for (const std::string& text : texts) base.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        base.EndArray();
        base.Key("Sep\"");
        base.Bool(false);
    }
    base.EndObject();
    const std::string expected(reference.GetString(), reference.GetSize());
    for (size_t capacity = 0; capacity <= expected.size() + 1; ++capacity) {
        std::string buffer(expected.size() + 8, '#');
        ResponseSink sink(buffer.data(), capacity);
        JsonWriter writer(sink);
        writer.StartObject();
        writer.BoolMember("Success", true);
        for (const auto& [key, texts] : members) {
            writer.ArrayMember(PlainKey{key}, texts);
            writer.BoolMember("Sep\"", false);
        }
        writer.EndObject();
        ASSERT_EQ(sink.Result(), static_cast<int32_t>(expected.size())) << "capacity " << capacity;
        const size_t stored = std::min(capacity, expected.size());
        ASSERT_EQ(buffer.substr(0, stored), expected.substr(0, stored)) << "capacity " << capacity;
        ASSERT_EQ(buffer.substr(stored), std::string(buffer.size() - stored, '#')) << "capacity " << capacity;
    }
}

}  // namespace
}  // namespace quorvane
