#pragma once
// The byte sink behind every JSON text the plug-in writes into a caller's buffer, and the
// compact writer over it.

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/shortbytes.h"

namespace quorvane {

// Stores bytes while they fit and counts every byte, so a caller learns the full length from the
// result alone. A null buffer counts as capacity 0: nothing is ever stored then.
class ResponseSink {
public:
    using Ch = char;

    ResponseSink(char* buffer, uint64_t capacity) : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}

    // The count is read once: a store through char* could alias it and force a reload.
    void Put(char c) {
        const uint64_t count = count_;
        if (count < capacity_) buffer_[count] = c;
        count_ = count + 1;
    }
    void Append(const char* bytes, size_t length) {
        const uint64_t count = count_;
        if (count < capacity_) CopyBytes(buffer_ + count, bytes, std::min<uint64_t>(length, capacity_ - count));
        count_ = count + length;
    }
    // Where `length` more bytes go when all of them fit, counted as written; null, with nothing
    // counted, when they do not.
    char* Claim(size_t length) {
        const uint64_t count = count_;
        if (count > capacity_ || capacity_ - count < length) return nullptr;
        count_ = count + length;
        return buffer_ + count;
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

// A member name the caller knows needs no escaping, so the writer does not test it.
struct PlainKey {
    std::string_view text;
};

// Compact output; strings are escaped only where JSON requires it, other bytes (UTF-8 included)
// are copied as they are.
class JsonWriter
    : private detail::WriterLevels,
      public rapidjson::Writer<ResponseSink, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> {
public:
    explicit JsonWriter(ResponseSink& sink) : Writer(sink, &allocator) {}

    // A response is mostly short strings with nothing to escape: each is tested a word at a time and
    // copied whole. The others are escaped exactly as the base writer escapes them.
    bool String(const char* text, rapidjson::SizeType length, bool = false) {
        Prefix(rapidjson::kStringType);
        os_->Put('"');
        if (Plain(text, length))
            os_->Append(text, length);
        else
            PutEscaped(text, length);
        os_->Put('"');
        return EndValue(true);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy = false) { return String(text, length, copy); }

    // A member of the object being written. When neither part needs escaping and the whole member
    // fits, it goes out in one piece; otherwise as a key and a string, to the same bytes.
    void Member(std::string_view key, std::string_view text) {
        if (Plain(key.data(), key.size())) return Member(PlainKey{key}, text);
        KeyAndString(key, text);
    }
    void Member(PlainKey key, std::string_view text) {
        if (InObject() && Plain(text.data(), text.size())) {
            // "key":"text"
            if (char* out = ClaimMember(key.text, text.size() + 2)) {
                *out++ = '"';
                CopyBytes(out, text.data(), text.size());
                out[text.size()] = '"';
                return;
            }
        }
        KeyAndString(key.text, text);
    }

    // A member whose value is true or false, in one piece on the same terms.
    void BoolMember(std::string_view key, bool value) {
        const std::string_view text = value ? "true" : "false";
        if (InObject() && Plain(key.data(), key.size())) {
            if (char* out = ClaimMember(key, text.size())) {
                CopyBytes(out, text.data(), text.size());
                return;
            }
        }
        Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        Bool(value);
    }

    // A member whose value is an array of texts, in one piece on the same terms.
    template <class Texts>
    void ArrayMember(PlainKey plainKey, const Texts& texts) {
        const std::string_view key = plainKey.text;
        if (InObject()) {
            // "key":["a","b"]: each text in quotes, commas between them, and the brackets.
            size_t valueLength = texts.empty() ? 2 : texts.size() * 3 + 1;
            bool plain = true;
            for (const auto& text : texts) {
                valueLength += text.size();
                if (!Plain(text.data(), text.size())) {
                    plain = false;
                    break;
                }
            }
            if (char* out = plain ? ClaimMember(key, valueLength) : nullptr) {
                *out++ = '[';
                bool firstText = true;
                for (const auto& text : texts) {
                    if (!firstText) *out++ = ',';
                    firstText = false;
                    *out++ = '"';
                    CopyBytes(out, text.data(), text.size());
                    out += text.size();
                    *out++ = '"';
                }
                *out = ']';
                return;
            }
        }
        Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        StartArray();
        for (const auto& text : texts) String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        EndArray();
    }

private:
    void KeyAndString(std::string_view key, std::string_view text) {
        Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }

    bool InObject() const { return !level_stack_.Empty() && !level_stack_.template Top<Level>()->inArray; }

    // Room for a member of the object being written, with `valueLength` bytes of value. When it all
    // fits, writes the comma before all but the first member and `"key":`, counts the member, and
    // returns where the value goes; null, with nothing written or counted, when it does not.
    char* ClaimMember(std::string_view key, size_t valueLength) {
        Level* level = level_stack_.template Top<Level>();
        const bool first = level->valueCount == 0;
        char* out = os_->Claim((first ? 0 : 1) + key.size() + 3 + valueLength);
        if (out == nullptr) return nullptr;
        if (!first) *out++ = ',';
        *out++ = '"';
        CopyBytes(out, key.data(), key.size());
        out += key.size();
        out[0] = '"';
        out[1] = ':';
        level->valueCount += 2;
        return out + 2;
    }

    static constexpr std::array<bool, 256> kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped['"'] = escaped['\\'] = true;
        return escaped;
    }();

    // Nonzero when one of the eight bytes is a control byte, a quote or a backslash.
    static uint64_t Escapes(uint64_t word) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        auto zero = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
        return ((word - 0x20 * kOnes) & ~word & kHigh) | zero(word ^ ('"' * kOnes)) | zero(word ^ ('\\' * kOnes));
    }
    // The loads overlap at the end rather than step byte by byte, and none reads outside the text.
    static bool Plain(const char* text, size_t length) {
        uint64_t word;
        if (length >= 8) {
            uint64_t escapes = 0;
            for (size_t i = 0; i + 8 < length; i += 8) {
                std::memcpy(&word, text + i, 8);
                escapes |= Escapes(word);
            }
            std::memcpy(&word, text + length - 8, 8);
            return (escapes | Escapes(word)) == 0;
        }
        if (length >= 4) {
            uint32_t first, last;
            std::memcpy(&first, text, 4);
            std::memcpy(&last, text + length - 4, 4);
            return Escapes(uint64_t{first} << 32 | last) == 0;
        }
        for (size_t i = 0; i < length; ++i)
            if (kEscaped[static_cast<unsigned char>(text[i])]) return false;
        return true;
    }

    void PutEscaped(const char* text, size_t length) {
        size_t run = 0;
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!kEscaped[c]) continue;
            os_->Append(text + run, i - run);
            PutEscape(c);
            run = i + 1;
        }
        os_->Append(text + run, length - run);
    }

    void PutEscape(unsigned char c) {
        static constexpr char kShort[32] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
        static constexpr char kHex[] = "0123456789ABCDEF";
        os_->Put('\\');
        if (c == '"' || c == '\\') {
            os_->Put(static_cast<char>(c));
        } else if (kShort[c] != 0) {
            os_->Put(kShort[c]);
        } else {
            const char unicode[] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            os_->Append(unicode, sizeof unicode);
        }
    }
};

// Texts go out with their length, so embedded NULs are escaped instead of ending the text.
inline void WriteText(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}
inline void WriteKey(JsonWriter& writer, std::string_view key) {
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}
inline void WriteMember(JsonWriter& writer, std::string_view key, std::string_view text) { writer.Member(key, text); }

}  // namespace quorvane
