#pragma once
// The byte sink behind every JSON text the plug-in writes into a caller's buffer, and the
// compact writer over it.

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane {

// Stores bytes while they fit and counts every byte, so a caller learns the full length from the
// result alone. A null buffer counts as capacity 0: nothing is ever stored then.
class ResponseSink {
public:
    using Ch = char;

    ResponseSink(char* buffer, uint64_t capacity) : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}

    void Put(char c) {
        if (count_ < capacity_) buffer_[count_] = c;
        ++count_;
    }
    void Flush() {}

    // After the outermost value: a NUL after the text when it fits, else over the last byte.
    void Terminate() {
        if (count_ < capacity_) {
            buffer_[count_] = '\0';
            ++count_;
        } else if (capacity_ > 0) {
            buffer_[capacity_ - 1] = '\0';
        }
    }

    // The count cut to its low 32 bits, read as a signed number.
    int32_t Result() const {
        const auto low = static_cast<uint32_t>(count_);
        return low <= INT32_MAX ? static_cast<int32_t>(low) : static_cast<int32_t>(int64_t{low} - (int64_t{1} << 32));
    }

private:
    char* buffer_;
    uint64_t capacity_;
    uint64_t count_ = 0;
};

namespace detail {
// The writer's nesting levels, kept off the heap: a response nests only a few levels deep.
struct WriterLevels {
    alignas(std::max_align_t) char buffer[1024];
    rapidjson::MemoryPoolAllocator<> allocator{buffer, sizeof buffer};
};
}  // namespace detail

// Compact output; strings are escaped only where JSON requires it, other bytes (UTF-8 included)
// are copied as they are.
class JsonWriter : private detail::WriterLevels,
                   public rapidjson::Writer<ResponseSink, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                            rapidjson::MemoryPoolAllocator<>> {
public:
    explicit JsonWriter(ResponseSink& sink) : Writer(sink, &allocator) {}
};

// Texts go out with their length, so embedded NULs are escaped instead of ending the text.
inline void WriteText(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}
inline void WriteKey(JsonWriter& writer, std::string_view key) {
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}
inline void WriteMember(JsonWriter& writer, std::string_view key, std::string_view text) {
    WriteKey(writer, key);
    WriteText(writer, text);
}

}  // namespace quorvane
