// A stand-in plug-in whose results a real one gives only for responses of gigabytes: the host must
// take a response only when it is whole, and go on past one it cannot take.
//   a request holding "wrap"     : a response past 4 GiB, whose 32-bit result wraps to a small number
//   a request holding "negative" : a response between 2 and 4 GiB, whose result is negative
//   any other request            : {"Success":true,"Episodes":[{"HRG":"AA01A"}]}

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// As the real plug-in's sink: what fits, NUL-terminated, and the length with its NUL.
int32_t Write(const char* text, char* buffer, uint64_t capacity) {
    const uint64_t length = std::strlen(text);
    if (capacity > length) {
        std::memcpy(buffer, text, length + 1);
    } else if (capacity > 0) {
        std::memcpy(buffer, text, capacity - 1);
        buffer[capacity - 1] = '\0';
    }
    return static_cast<int32_t>(length + 1);
}

}  // namespace

namespace {
char grouper;  // the one handle it opens
}  // namespace

FAKE_EXPORT void* CS_OpenWithKey(const char*, const char*, char* error, uint64_t capacity) {
    if (capacity > 0) error[0] = '\0';
    return &grouper;
}

FAKE_EXPORT void CS_Close(void*) {}

FAKE_EXPORT int32_t CS_ProcessWith(void*, const char* request, char* buffer, uint64_t capacity) {
    if (std::strstr(request, "wrap") != nullptr) {
        // The text runs past the buffer, which the sink ends with a NUL in its last byte.
        std::memset(buffer, 'x', capacity - 1);
        buffer[capacity - 1] = '\0';
        return 100;
    }
    if (std::strstr(request, "negative") != nullptr) return -1000;
    return Write(R"({"Success":true,"Episodes":[{"HRG":"AA01A"}]})", buffer, capacity);
}

FAKE_EXPORT int32_t CS_GetSchemaWith(void*, char* buffer, uint64_t capacity) { return Write("{}", buffer, capacity); }
FAKE_EXPORT const char* CS_PluginName() { return "Fake"; }
FAKE_EXPORT int32_t CS_VersionMjr() { return 9; }
FAKE_EXPORT int32_t CS_VersionMnr() { return 3; }
