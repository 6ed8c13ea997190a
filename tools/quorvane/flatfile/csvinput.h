#pragma once
// Reads CSV files into batches of whole records for the workers: each file's header first, then runs
// of rows cut only between records and never inside a spell, so that a worker needs nothing from
// the batches around its own. Memory stays bounded by the batch size, the longest record and the
// longest spell.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/flatfile/csvlayout.h"
#include "quorvane/flatfile/csvoptions.h"
#include "quorvane/flatfile/csvparser.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {

// One input file and how its rows read.
struct CsvSource {
    uint32_t index = 0;  // among the inputs
    std::string name;
    std::unique_ptr<CsvLayout> layout;
};

// A run of records of one file, handed from the reader to a worker.
struct CsvText {
    const CsvSource* source = nullptr;
    std::string text;
    uint64_t firstLine = 0;
    uint64_t inputBytes = 0;
    // The key of a spell that reached its most rows before this text: its rows here are rejected.
    std::optional<std::pair<std::string, std::string>> overlong;
};

// The size a run of a file is cut at: enough to keep the workers' hand-overs rare.
inline constexpr size_t kCsvBatchBytes = 256 * 1024;

class CsvInput {
public:
    // Opens every input ("-" is standard input) and reads its header, so that every usage error of a
    // header comes before any row is read. Throws HostError.
    CsvInput(const std::vector<std::string>& paths, const PluginSchema& schema, const CsvOptions& options);
    ~CsvInput();
    CsvInput(const CsvInput&) = delete;
    CsvInput& operator=(const CsvInput&) = delete;

    const std::vector<CsvSource>& Sources() const { return sources_; }
    // The sum of the input sizes when every input is a regular file.
    std::optional<uint64_t> TotalBytes() const { return totalBytes_; }

    // The next run of at least about `batchBytes` (fewer at the end of a file); false at the end.
    // Not thread-safe.
    bool Next(CsvText& out, size_t batchBytes);

private:
    using Key = std::pair<std::string, std::string>;  // a spell's mode and id
    struct File {
        std::FILE* stream = nullptr;
        std::string buffer;  // unread bytes, from the start of a record
        bool ended = false;
        uint64_t nextLine = 1;
        uint64_t unreported = 0;  // bytes read and not yet counted in a batch
        std::optional<Key> overlong;
        std::optional<CsvCut> pending;  // the first cut after the start of `buffer`, found and not yet taken
    };

    bool ReadMore(size_t index);
    // The first place after `from`, a cut, where a run may end; `from` itself at the end of the file.
    CsvCut NextCut(size_t index, size_t from, size_t fields);
    // The spell keys of the rows between two cuts that can be read.
    std::vector<Key> KeysIn(size_t index, size_t from, size_t to);

    const CsvOptions& options_;
    std::vector<CsvSource> sources_;
    std::vector<File> files_;
    size_t current_ = 0;
    std::optional<uint64_t> totalBytes_;
    CsvParser parser_;
};

}  // namespace quorvane::host
