#pragma once
// RFC 4180 records out of a run of whole lines: the only file that knows the CSV library, so that a
// build without the system's library compiles the library's own source in its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace quorvane::host {

// One record; its views are valid only during the call that hands it over.
struct CsvRecord {
    uint64_t line = 0;  // the line the record starts on
    std::vector<std::string_view> fields;
};

class CsvRecordHandler {
public:
    virtual ~CsvRecordHandler() = default;
    virtual void Record(const CsvRecord& record) = 0;
    // A record that could not be read: `text` is its first line, without the line end.
    virtual void Unreadable(uint64_t line, std::string_view reason, std::string_view text) = 0;
};

// A place in a text where reading stands between records at a line start, having read nothing at or
// past it: text cut there reads as it does whole.
struct CsvCut {
    size_t end = 0;
    uint64_t lines = 0;   // the line feeds before `end`, from where the search started
    bool forced = false;  // a record ran on too long and was cut after its first line
};

// Not thread-safe; one per thread. Nothing is trimmed, blank lines are no records.
class CsvParser {
public:
    explicit CsvParser(char delimiter);
    ~CsvParser();
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;

    // Reads every record of `text`, whose first line is numbered `firstLine`. With `fields` not 0, a
    // record of another count is unreadable. A record that cannot be read costs only its first line
    // when it spans several: reading starts again on the line after it, so that one stray quote does
    // not swallow the records behind it.
    void Parse(std::string_view text, uint64_t firstLine, size_t fields, CsvRecordHandler& handler);

    // Reads as Parse does from `from`, a cut of `text`, to the first cut after it; `more` appends the
    // next bytes to `text` and is false at their end, which is then the cut. A record still open
    // `longest` bytes past its start is taken for a stray quote: the cut goes after its first line.
    CsvCut NextCut(std::string& text, size_t from, size_t fields, size_t longest, const std::function<bool()>& more);

private:
    // Where reading stands in a text.
    struct Reading {
        std::string_view text;
        size_t fields;
        CsvRecordHandler& handler;
        size_t pos;
        uint64_t line;
        size_t recordStart;  // where the record being read starts, and its line
        uint64_t recordLine;
    };

    // Reads the line at `pos`, or the rest of the text when it has no line feed.
    void ReadLine(Reading& at);
    // The record being read is dropped, its first line reported, and reading goes on after that line.
    void Restart(Reading& at, std::string_view reason);
    // Hands over the records the library ended; false when one of them made reading start again.
    bool Deliver(Reading& at);

    static void OnField(void* data, size_t length, void* self);
    static void OnRecordEnd(int terminator, void* self);
    void Reset();

    csv_parser* parser_;
    char delimiter_;
    // The fields of the records ended by the last call into the library, end to end: the first
    // `used_` bytes, grown by hand, as the library hands over one field at a time.
    std::vector<char> bytes_;
    size_t used_ = 0;
    std::vector<size_t> fieldEnds_;
    std::vector<size_t> recordEnds_;  // in fields
    CsvRecord record_;
};

}  // namespace quorvane::host
