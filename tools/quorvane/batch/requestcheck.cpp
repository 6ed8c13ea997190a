#include "quorvane/batch/requestcheck.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "quorvane/batch/groupingstats.h"

namespace quorvane::host {

std::string WhyNotARequest(std::string_view text) {
    // The plug-in takes a NUL-terminated text, so a NUL would end the request early.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        return "not JSON (byte " + std::to_string(nul) + ": a NUL byte)";
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::BaseReaderHandler<> ignore;
    const rapidjson::ParseResult result = rapidjson::Reader().Parse<rapidjson::kParseIterativeFlag>(stream, ignore);
    if (result.IsError())
        return "not JSON (byte " + std::to_string(result.Offset()) + ": " + rapidjson::GetParseError_En(result.Code()) +
               ")";
    const RequestShape shape = InspectRequest(std::string(text).c_str());
    return shape.problem != nullptr ? shape.problem : "";
}

}  // namespace quorvane::host
