#pragma once
// Reads request lines from files or standard input in batches of bounded size.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::host {

// A run of whole lines; each line's line feed is replaced by NUL so it can be handed on in place.
struct Batch {
    uint64_t sequence = 0;
    std::string text;
    std::vector<size_t> starts;
    uint64_t inputBytes = 0;
    std::string output;

    size_t Lines() const { return starts.size(); }
    const char* Line(size_t i) const { return text.data() + starts[i]; }
};

class InputReader {
public:
    // No paths, or "-", read standard input. Throws HostError (usage status) for a file that cannot be opened.
    explicit InputReader(std::vector<std::string> paths);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Fills `batch` with the next lines (at least about `batchBytes`, unless the input ends); false at the end.
    bool Next(Batch& batch, size_t batchBytes);
    // The sum of the input sizes when every input is a regular file.
    std::optional<uint64_t> TotalBytes() const { return totalBytes_; }

private:
    bool OpenNext();
    void CloseCurrent();

    std::vector<std::string> paths_;
    size_t nextPath_ = 0;
    std::FILE* current_ = nullptr;
    std::string currentName_;
    std::string pending_;
    std::optional<uint64_t> totalBytes_;
};

}  // namespace quorvane::host
