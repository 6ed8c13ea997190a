#include "quorvane/flatfile/csvparser.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace quorvane::host {
namespace {

// Cells are taken as they stand: nothing is a space to trim.
int NoSpace(unsigned char) { return 0; }

std::string_view FirstLine(std::string_view text, size_t start) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

}  // namespace

CsvParser::CsvParser(char delimiter) : parser_(new csv_parser), delimiter_(delimiter) {
    if (csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        delete parser_;
        throw std::bad_alloc();
    }
    csv_set_delim(parser_, static_cast<unsigned char>(delimiter_));
    csv_set_space_func(parser_, NoSpace);
}

CsvParser::~CsvParser() {
    csv_free(parser_);
    delete parser_;
}

void CsvParser::Reset() {
    // After an error the library's state is not defined to be reusable; start from a fresh one.
    csv_free(parser_);
    csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(parser_, static_cast<unsigned char>(delimiter_));
    csv_set_space_func(parser_, NoSpace);
    used_ = 0;
    fieldEnds_.clear();
    recordEnds_.clear();
}

void CsvParser::OnField(void* data, size_t length, void* self) {
    auto& me = *static_cast<CsvParser*>(self);
    if (me.bytes_.size() - me.used_ < length) me.bytes_.resize(std::max(2 * me.bytes_.size(), me.used_ + length));
    if (length > 0) std::memcpy(me.bytes_.data() + me.used_, data, length);
    me.used_ += length;
    me.fieldEnds_.push_back(me.used_);
}

void CsvParser::OnRecordEnd(int, void* self) {
    auto& me = *static_cast<CsvParser*>(self);
    me.recordEnds_.push_back(me.fieldEnds_.size());
}

void CsvParser::Parse(std::string_view text, uint64_t firstLine, size_t fields, CsvRecordHandler& handler) {
    Reset();
    size_t pos = 0;
    uint64_t line = firstLine;
    size_t recordStart = 0;  // where the record being read starts, and its line
    uint64_t recordLine = firstLine;

    // The record being read is dropped, its first line reported, and reading goes on after that line.
    auto restart = [&](std::string_view reason) {
        handler.Unreadable(recordLine, reason, FirstLine(text, recordStart));
        Reset();
        const size_t end = text.find('\n', recordStart);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        line = recordLine + 1;
        recordStart = pos;
        recordLine = line;
    };
    // Hands over the records the library ended; false when one of them made reading start again.
    auto deliver = [&]() {
        size_t field = 0;
        for (const size_t end : recordEnds_) {
            const size_t count = end - field;
            if (fields != 0 && count != fields) {
                const std::string reason = std::to_string(count) + (count == 1 ? " field" : " fields") +
                                           " where the header has " + std::to_string(fields);
                if (line > recordLine) {
                    restart(reason);
                    return false;
                }
                handler.Unreadable(recordLine, reason, FirstLine(text, recordStart));
            } else {
                record_.line = recordLine;
                record_.fields.clear();
                for (size_t i = field; i < end; ++i) {
                    const size_t from = i == 0 ? 0 : fieldEnds_[i - 1];
                    record_.fields.emplace_back(bytes_.data() + from, fieldEnds_[i] - from);
                }
                handler.Record(record_);
            }
            field = end;
            // A later record ended on the same line starts on it.
            recordStart = pos;
            recordLine = line;
        }
        if (field == fieldEnds_.size()) {
            used_ = 0;
            fieldEnds_.clear();
        } else if (field > 0) {
            // Keep only the fields of the record still open.
            const size_t keptFrom = fieldEnds_[field - 1];
            std::memmove(bytes_.data(), bytes_.data() + keptFrom, used_ - keptFrom);
            used_ -= keptFrom;
            fieldEnds_.erase(fieldEnds_.begin(), fieldEnds_.begin() + static_cast<std::ptrdiff_t>(field));
            for (size_t& end : fieldEnds_) end -= keptFrom;
        }
        recordEnds_.clear();
        return true;
    };

    for (;;) {
        while (pos < text.size()) {
            const size_t feed = text.find('\n', pos);
            const size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
            if (csv_parse(parser_, text.data() + pos, next - pos, OnField, OnRecordEnd, this) < next - pos) {
                restart("a quote inside an unquoted cell, or after a closing quote");
                continue;
            }
            if (!deliver()) continue;
            pos = next;
            ++line;
            // Between records: the next one starts on the next line at the earliest.
            if (parser_->pstate == 0) {
                recordStart = pos;
                recordLine = line;
            }
        }
        if (parser_->pstate == 0) return;
        // The last line has no line end, or a quoted cell runs to the end of the text.
        --line;
        if (csv_fini(parser_, OnField, OnRecordEnd, this) != 0) {
            restart("a quoted cell is not closed");
            continue;
        }
        if (deliver()) return;
    }
}

}  // namespace quorvane::host
