#pragma once
// One worker's reading of a run of CSV text: its rows, the spells they make, and rejected.csv's rows
// for those that make none.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvparser.h"
#include "quorvane/flatfile/csvspells.h"

namespace quorvane::host {

// What the rows of a run came to; added up in input order.
struct CsvCounts {
    static constexpr size_t kLinesShown = 10;

    uint64_t episodes = 0;
    uint64_t rejected = 0;
    uint64_t spells = 0;
    std::vector<uint64_t> rejectedLines;  // the first kLinesShown
    std::vector<uint64_t> spellKeys;      // a fingerprint of each spell's mode and "SpellId"

    void Add(const CsvCounts& later);
    // "3, 7 ...": the first rejected rows' lines, and " ..." when there were more.
    std::string RejectedLines() const;
    // "  9 rows: 7 episodes in 4 spells, 2 rejected", a line of a run's summary.
    void PrintRows(std::FILE* out) const;
    // Where the rejected rows are, for a command that does not write rejected.csv; nothing without any.
    void PrintRejectedRows(std::FILE* out) const;
};

// A run of CSV text on its way through the pipeline; the commands add their outputs.
struct CsvBatch {
    uint64_t sequence = 0;
    uint64_t inputBytes = 0;
    CsvText input;
    std::string rejected;  // rows of rejected.csv
    CsvCounts counts;

    size_t Records() const { return counts.episodes + counts.rejected; }
    // Takes the next run of `input`; false at its end.
    bool ReadFrom(CsvInput& from);
};

// Not thread-safe; one per worker.
class CsvRowReader {
public:
    explicit CsvRowReader(const CsvOptions& options);

    // Reads `text` and appends a rejected.csv row for every row that makes no episode.
    void Read(const CsvText& text, std::string& rejected, CsvCounts& counts);

    const CsvRows& Rows() const { return rows_; }
    const Spells& SpellList() const { return spells_; }

private:
    class Collector;

    const CsvOptions& options_;
    CsvParser parser_;
    CsvRows rows_;
    Spells spells_;
    std::string row_;
};

}  // namespace quorvane::host
