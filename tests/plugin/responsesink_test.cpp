#include "plugin/responsesink.h"

#include <gtest/gtest.h>

#include <string>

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
        {16, false, 10, "{\"a\":\"b\"}\0xxxxxx"s},   // fits: text, NUL, length + 1
        {10, false, 10, "{\"a\":\"b\"}\0xxxxxx"s},   // exactly one byte to spare
        {9, false, 9, "{\"a\":\"b\"\0xxxxxxx"s},     // exactly the text: last character gives way to NUL
        {5, false, 9, "{\"a\"\0xxxxxxxxxxx"s},       // cut short; nothing stored past the capacity
        {1, false, 9, "\0xxxxxxxxxxxxxxx"s},
        {0, false, 9, "xxxxxxxxxxxxxxxx"s},           // nothing stored at all
        {16, true, 9, "xxxxxxxxxxxxxxxx"s},           // a null buffer counts as no room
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
    const std::string expected = R"(["\u0000\u0001\u001F\b\t\n\r\"\\",)"s + "\"/\x7f\xc3\xa9\xe2\x82\xac\xff\",true,false]";
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    EXPECT_EQ(sink.Result(), static_cast<int32_t>(expected.size() + 1));
}

}  // namespace
}  // namespace quorvane
