#include "quorvane/inputreader.h"

#include <sys/stat.h>

#include <cstring>

#include "quorvane/datafolder.h"
#include "quorvane/hosterror.h"

namespace quorvane::host {
namespace {

constexpr size_t kReadSize = 64 * 1024;

bool IsStandardInput(const std::string& path) { return path == "-"; }

std::optional<uint64_t> SizeOf(const std::string& path) {
    struct stat info {};
    const int result = IsStandardInput(path) ? fstat(0, &info) : stat(path.c_str(), &info);
    if (result != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

// Cuts `text` into lines in place: every line feed becomes the terminator of its line.
void SplitLines(Batch& batch) {
    batch.starts.clear();
    size_t start = 0;
    while (start < batch.text.size()) {
        const size_t end = batch.text.find('\n', start);
        batch.starts.push_back(start);
        batch.text[end] = '\0';
        start = end + 1;
    }
}

}  // namespace

InputReader::InputReader(std::vector<std::string> paths) : paths_(std::move(paths)) {
    if (paths_.empty()) paths_.push_back("-");
    uint64_t total = 0;
    bool known = true;
    for (const std::string& path : paths_) {
        if (!IsStandardInput(path)) {
            if (IsDirectory(path)) throw HostError(exit_status::kUsage, "cannot read " + path + ": it is a folder");
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr)
                throw HostError(exit_status::kUsage, "cannot read " + path + ": " + std::strerror(errno));
            std::fclose(file);
        }
        const std::optional<uint64_t> size = SizeOf(path);
        known = known && size.has_value();
        if (size) total += *size;
    }
    if (known) totalBytes_ = total;
}

InputReader::~InputReader() { CloseCurrent(); }

void InputReader::CloseCurrent() {
    if (current_ != nullptr && current_ != stdin) std::fclose(current_);
    current_ = nullptr;
}

bool InputReader::OpenNext() {
    CloseCurrent();
    if (nextPath_ == paths_.size()) return false;
    currentName_ = paths_[nextPath_++];
    current_ = IsStandardInput(currentName_) ? stdin : std::fopen(currentName_.c_str(), "rb");
    if (current_ == nullptr)
        throw HostError(exit_status::kUsage, "cannot read " + currentName_ + ": " + std::strerror(errno));
    return true;
}

bool InputReader::Next(Batch& batch, size_t batchBytes) {
    batch.text.swap(pending_);
    pending_.clear();
    batch.inputBytes = batch.text.size();
    for (;;) {
        if (current_ == nullptr && !OpenNext()) break;
        const size_t old = batch.text.size();
        batch.text.resize(old + kReadSize);
        const size_t got = std::fread(batch.text.data() + old, 1, kReadSize, current_);
        batch.text.resize(old + got);
        batch.inputBytes += got;
        if (got == 0) {
            if (std::ferror(current_))
                throw HostError(exit_status::kFailure, "reading " + currentName_ + " failed: " + std::strerror(errno));
            // The end of a file ends its last line, so files never run into each other.
            if (!batch.text.empty() && batch.text.back() != '\n') batch.text += '\n';
            CloseCurrent();
            if (batch.text.size() >= batchBytes) break;
            continue;
        }
        if (batch.text.size() < batchBytes) continue;
        const size_t lastFeed = batch.text.rfind('\n');
        if (lastFeed == std::string::npos) continue;  // one long line: read on until it ends
        pending_.assign(batch.text, lastFeed + 1, std::string::npos);
        batch.text.resize(lastFeed + 1);
        break;
    }
    // The carried-over tail is counted with the batch that ends it.
    batch.inputBytes -= pending_.size();
    SplitLines(batch);
    return !batch.starts.empty();
}

}  // namespace quorvane::host
