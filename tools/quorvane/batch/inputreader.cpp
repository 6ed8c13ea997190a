#include "quorvane/batch/inputreader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "quorvane/core/hosterror.h"

namespace quorvane::host {
namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsStandardInput(const std::string& path) { return path == "-"; }

// The last line feed in [from, to), or npos.
size_t LastFeed(const char* text, size_t from, size_t to) {
    for (size_t i = to; i > from; --i)
        if (text[i - 1] == '\n') return i - 1;
    return std::string::npos;
}

// Cuts `text` into lines in place: every line feed, with a carriage return before it, becomes the
// terminator of its line, so files written on Windows read as on Linux.
void SplitLines(Batch& batch) {
    batch.starts.clear();
    batch.lengths.clear();
    char* text = batch.text.data();
    const size_t size = batch.text.size();
    size_t start = 0;
    while (start < size) {
        char* end = static_cast<char*>(std::memchr(text + start, '\n', size - start));
        size_t length = static_cast<size_t>(end - text) - start;
        if (length > 0 && end[-1] == '\r') --length;
        batch.starts.push_back(start);
        batch.lengths.push_back(length);
        text[start + length] = '\0';
        start = static_cast<size_t>(end - text) + 1;
    }
}

}  // namespace

TextBuffer::~TextBuffer() { std::free(data_); }

char* TextBuffer::Extend(size_t more) {
    if (capacity_ - size_ < more) {
        const size_t capacity = std::max(size_ + more, capacity_ * 2);
        char* grown = static_cast<char*>(std::realloc(data_, capacity));
        if (grown == nullptr) throw std::bad_alloc();
        data_ = grown;
        capacity_ = capacity;
    }
    return data_ + size_;
}

void TextBuffer::Assign(const char* bytes, size_t length) {
    size_ = 0;
    // An empty buffer has no storage yet, and memcpy may not be given a null pointer even for no bytes.
    if (length != 0) std::memcpy(Extend(length), bytes, length);
    size_ = length;
}

LinePlace Batch::Place(size_t i) const {
    // The last origin at or before the line: an input with no lines here shares its index with the next.
    auto it = std::upper_bound(origins.begin(), origins.end(), i,
                               [](size_t index, const Origin& origin) { return index < origin.firstIndex; });
    const Origin& origin = *(it - 1);
    return {origin.first.input, origin.first.line + (i - origin.firstIndex)};
}

InputReader::InputReader(std::vector<std::string> paths) : paths_(std::move(paths)) {
    if (paths_.empty()) paths_.push_back("-");
    uint64_t total = 0;
    bool known = true;
    for (const std::string& path : paths_) {
        std::error_code error;
        // Texts are UTF-8 on every platform the host runs on; a plain path would take Windows' locale.
        const std::filesystem::path file = std::filesystem::u8path(path);
        const std::filesystem::file_status status =
            IsStandardInput(path) ? std::filesystem::file_status() : std::filesystem::status(file, error);
        if (!IsStandardInput(path)) {
            // Asked without opening it: a FIFO opened to test it would lose its writer.
            if (error) throw HostError(exit_status::kUsage, "cannot read " + path + ": " + error.message());
            if (std::filesystem::is_directory(status))
                throw HostError(exit_status::kUsage, "cannot read " + path + ": it is a folder");
        }
        const bool regular = std::filesystem::is_regular_file(status);
        known = known && regular;
        if (regular) total += std::filesystem::file_size(file, error);
    }
    if (known) totalBytes_ = total;
}

InputReader::~InputReader() { CloseCurrent(); }

std::string InputReader::NameOf(uint32_t input) const {
    return IsStandardInput(paths_[input]) ? "standard input" : paths_[input];
}

void InputReader::CloseCurrent() {
    if (current_ != nullptr && current_ != stdin) std::fclose(current_);
    current_ = nullptr;
}

bool InputReader::OpenNext() {
    CloseCurrent();
    if (nextPath_ == paths_.size()) return false;
    const std::string& path = paths_[nextPath_];
    current_ = IsStandardInput(path) ? stdin : std::fopen(path.c_str(), "rb");
    if (current_ == nullptr) throw HostError(exit_status::kUsage, "cannot read " + path + ": " + std::strerror(errno));
    tail_ = {static_cast<uint32_t>(nextPath_), 1};
    ++nextPath_;
    atStart_ = true;
    return true;
}

bool InputReader::Next(Batch& batch, size_t batchBytes) {
    TextBuffer& text = batch.text;
    text.Assign(pending_.data(), pending_.size());
    pending_.Resize(0);
    batch.inputBytes = text.size();
    batch.origins.assign({Batch::Origin{0, tail_}});
    std::vector<size_t> originOffsets = {0};  // byte offsets of the origins, turned into line indices below
    size_t lastFeed = LastFeed(text.data(), 0, text.size());
    for (;;) {
        if (current_ == nullptr) {
            if (!OpenNext()) break;
            batch.origins.push_back({0, tail_});
            originOffsets.push_back(text.size());
        }
        const size_t old = text.size();
        char* into = text.Extend(kReadSize);
        size_t got = std::fread(into, 1, kReadSize, current_);
        batch.inputBytes += got;
        if (atStart_ && got > 0) {
            atStart_ = false;
            // A short read happens only at the end of the input, so a mark is never split across reads.
            if (got >= 3 && std::memcmp(into, kByteOrderMark, 3) == 0) {
                std::memmove(into, into + 3, got - 3);
                got -= 3;
            }
        }
        text.Resize(old + got);
        if (got == 0) {
            if (std::ferror(current_))
                throw HostError(exit_status::kFailure,
                                "reading " + NameOf(tail_.input) + " failed: " + std::strerror(errno));
            // The end of an input ends its last line, so inputs never run into each other.
            if (text.size() > 0 && text.data()[text.size() - 1] != '\n') {
                *text.Extend(1) = '\n';
                text.Resize(text.size() + 1);
                lastFeed = text.size() - 1;
            }
            CloseCurrent();
            if (text.size() >= batchBytes) break;
            continue;
        }
        // Only the new bytes are searched, so a long line costs its length once.
        const size_t feed = LastFeed(text.data(), old, text.size());
        if (feed != std::string::npos) lastFeed = feed;
        if (text.size() < batchBytes || lastFeed == std::string::npos) continue;
        pending_.Assign(text.data() + lastFeed + 1, text.size() - lastFeed - 1);
        text.Resize(lastFeed + 1);
        break;
    }
    // The carried-over part is counted with the batch that ends it.
    batch.inputBytes -= pending_.size();
    SplitLines(batch);
    for (size_t i = 0; i < batch.origins.size(); ++i)
        batch.origins[i].firstIndex = static_cast<size_t>(
            std::lower_bound(batch.starts.begin(), batch.starts.end(), originOffsets[i]) - batch.starts.begin());
    const Batch::Origin& last = batch.origins.back();
    tail_ = {last.first.input, last.first.line + (batch.Lines() - last.firstIndex)};
    return !batch.starts.empty();
}

}  // namespace quorvane::host
