// Arbitrary requests at arbitrary capacities from 0 to twice the response length, in exact-size
// heap buffers so that AddressSanitizer sees any byte written past the end; grouped and explained.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/processor.h"
#include "support/sampledata.h"

namespace {
quorvane::Processor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    processor = new quorvane::Processor();
    if (!processor->Prepare(quorvane::testing::SampleDataDir().c_str())) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t fraction = static_cast<uint16_t>(data[0] | (data[1] << 8));
    const std::string request(reinterpret_cast<const char*>(data + 2), size - 2);

    using Answer = int32_t (*)(const std::string&, char*, uint64_t);
    const Answer answers[] = {
        [](const std::string& r, char* b, uint64_t c) { return processor->Process(0, r.c_str(), b, c); },
        [](const std::string& r, char* b, uint64_t c) { return processor->Explain(r.c_str(), b, c); },
    };
    static std::vector<char> large(4 << 20);
    for (Answer answer : answers) {
        const int32_t fitted = answer(request, large.data(), large.size());
        // Only a response that fits is checked (a longer one's result is larger than the buffer).
        if (fitted <= 0 || static_cast<size_t>(fitted) > large.size() || large[fitted - 1] != '\0') continue;
        const size_t length = static_cast<size_t>(fitted) - 1;

        const size_t capacity = static_cast<size_t>(fraction) * 2 * length / 65535;
        std::unique_ptr<char[]> exact(capacity ? new char[capacity] : nullptr);
        const int32_t result = answer(request, exact.get(), capacity);
        if (capacity < 256) {
            if (result != 0) __builtin_trap();
        } else if (capacity > length) {
            if (result != fitted || std::memcmp(exact.get(), large.data(), length + 1) != 0) __builtin_trap();
        } else {
            if (result != static_cast<int32_t>(length) || exact[capacity - 1] != '\0' ||
                std::memcmp(exact.get(), large.data(), capacity - 1) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
