#include "quorvane/requestcheck.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>

namespace quorvane::host {
namespace {

enum class Group { kMissing, kText, kOther };

// Notes the root's kind and its first "Group" member, and reads on only to find whether the text parses.
class ShapeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ShapeHandler> {
public:
    bool rootIsObject = false;
    Group group = Group::kMissing;

    bool Default() { return Value(false); }
    bool String(const char*, rapidjson::SizeType, bool) { return Value(true); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        groupComes_ = depth_ == 1 && group == Group::kMissing && std::string_view(text, length) == "Group";
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) rootIsObject = true;
        return Open();
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    bool Value(bool text) {
        if (groupComes_) group = text ? Group::kText : Group::kOther;
        groupComes_ = false;
        return true;
    }
    bool Open() {
        Value(false);
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }

    size_t depth_ = 0;
    bool groupComes_ = false;
};

}  // namespace

std::string WhyNotARequest(std::string_view text) {
    // The plug-in takes a NUL-terminated text, so a NUL would end the request early.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
        return "the body is not JSON (byte " + std::to_string(std::string_view(text).find('\0')) +
               ": a NUL byte)";
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    ShapeHandler handler;
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
    if (result.IsError())
        return "the body is not JSON (byte " + std::to_string(result.Offset()) + ": " +
               rapidjson::GetParseError_En(result.Code()) + ")";
    if (!handler.rootIsObject) return "the body is not a JSON object";
    if (handler.group == Group::kMissing) return "the request has no \"Group\"";
    if (handler.group == Group::kOther) return "the request's \"Group\" is not a text";
    return {};
}

}  // namespace quorvane::host
