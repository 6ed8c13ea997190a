#pragma once
// One call of a writer of JSON into a caller's buffer, repeated with a buffer large enough.

#include <cstdint>
#include <functional>
#include <string>

namespace quorvane::testing {

struct Response {
    int32_t result = 0;
    std::string text;

    bool operator==(const Response& other) const { return result == other.result && text == other.text; }
    bool operator!=(const Response& other) const { return !(*this == other); }
};

// `write(buffer, capacity)` writes as CS_Process and CS_GetSchema do; the text is taken up to its NUL.
Response CollectResponse(const std::function<int32_t(char*, uint64_t)>& write);
// The collected text alone; throws std::runtime_error when the writer gave none (a result of 0 or less).
std::string CollectText(const std::function<int32_t(char*, uint64_t)>& write);

}  // namespace quorvane::testing
