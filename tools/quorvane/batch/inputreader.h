#pragma once
// Reads request lines from files or standard input in batches of bounded size, in time linear in the
// input whatever the line lengths. Each input is opened once, when it is reached, so pipes, FIFOs
// and process substitutions work; a leading UTF-8 byte order mark is skipped in every input, and a
// line may end with a line feed or a carriage return and a line feed. One thread at a time calls Next.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::host {

// Where a line came from: the index of its input and its line number there, from 1. Orders as the input.
struct LinePlace {
    uint32_t input = 0;
    uint64_t line = 0;
    bool operator<(const LinePlace& other) const {
        return input != other.input ? input < other.input : line < other.line;
    }
};

// Bytes on the heap that grow by realloc, which moves a large block by remapping its pages rather than
// copying them: a line of a gigabyte is held once.
class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    // Makes room for `more` bytes after the end without filling them; throws std::bad_alloc.
    char* Extend(size_t more);
    void Resize(size_t size) { size_ = size; }  // never beyond what Extend made room for
    void Assign(const char* bytes, size_t length);

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A run of whole lines; each line's end (a line feed, or a carriage return and a line feed) is
// replaced by NUL so it can be handed on in place.
struct Batch {
    uint64_t sequence = 0;
    TextBuffer text;
    std::vector<size_t> starts;
    std::vector<size_t> lengths;
    uint64_t inputBytes = 0;
    std::string output;
    std::string rejects;

    size_t Lines() const { return starts.size(); }
    size_t Records() const { return Lines(); }
    const char* Line(size_t i) const { return text.data() + starts[i]; }
    // The length of line `i` without its line end.
    size_t Length(size_t i) const { return lengths[i]; }
    LinePlace Place(size_t i) const;

    // From the line `firstIndex` of the batch on, the lines are those of an input from `first` on.
    struct Origin {
        size_t firstIndex;
        LinePlace first;
    };
    std::vector<Origin> origins;
};

class InputReader {
public:
    // No paths, or "-", read standard input. Throws HostError (usage status) for an input that does
    // not exist or is a folder; one that cannot be opened is reported when it is reached.
    explicit InputReader(std::vector<std::string> paths);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Fills `batch` with the next lines (at least about `batchBytes`, unless the input ends); false at the end.
    bool Next(Batch& batch, size_t batchBytes);
    // The sum of the input sizes when every input is a regular file.
    std::optional<uint64_t> TotalBytes() const { return totalBytes_; }
    const std::vector<std::string>& Paths() const { return paths_; }
    // The name of an input for messages: its path, or "standard input".
    std::string NameOf(uint32_t input) const;

private:
    bool OpenNext();
    void CloseCurrent();

    std::vector<std::string> paths_;
    size_t nextPath_ = 0;
    std::FILE* current_ = nullptr;
    bool atStart_ = false;  // nothing of the current input read yet
    LinePlace tail_;        // where the carried-over part line stands
    TextBuffer pending_;
    std::optional<uint64_t> totalBytes_;
};

}  // namespace quorvane::host
