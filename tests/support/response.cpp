#include "support/response.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace quorvane::testing {

Response CollectResponse(const std::function<int32_t(char*, uint64_t)>& write) {
    std::vector<char> buffer(64 * 1024);
    Response response;
    for (int attempt = 0; attempt < 2; ++attempt) {
        response.result = write(buffer.data(), buffer.size());
        const char* end = static_cast<const char*>(std::memchr(buffer.data(), '\0', buffer.size()));
        response.text.assign(buffer.data(), end == nullptr ? buffer.size() : static_cast<size_t>(end - buffer.data()));
        // A result as large as the capacity may mean a cut text: ask again with room to spare.
        if (response.result < 0 || static_cast<uint64_t>(response.result) < buffer.size()) break;
        buffer.assign(static_cast<size_t>(response.result) + 2, '\0');
    }
    return response;
}

std::string CollectText(const std::function<int32_t(char*, uint64_t)>& write) {
    Response response = CollectResponse(write);
    if (response.result <= 0) throw std::runtime_error("no text written");
    return std::move(response.text);
}

}  // namespace quorvane::testing
