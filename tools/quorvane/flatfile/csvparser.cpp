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

void CsvParser::Restart(Reading& at, std::string_view reason) {
    at.handler.Unreadable(at.recordLine, reason, FirstLine(at.text, at.recordStart));
    Reset();
    const size_t end = at.text.find('\n', at.recordStart);
    at.pos = end == std::string_view::npos ? at.text.size() : end + 1;
    at.line = at.recordLine + 1;
    at.recordStart = at.pos;
    at.recordLine = at.line;
}

bool CsvParser::Deliver(Reading& at) {
    size_t field = 0;
    for (const size_t end : recordEnds_) {
        const size_t count = end - field;
        if (at.fields != 0 && count != at.fields) {
            const std::string reason = std::to_string(count) + (count == 1 ? " field" : " fields") +
                                       " where the header has " + std::to_string(at.fields);
            if (at.line > at.recordLine) {
                Restart(at, reason);
                return false;
            }
            at.handler.Unreadable(at.recordLine, reason, FirstLine(at.text, at.recordStart));
        } else {
            record_.line = at.recordLine;
            record_.fields.clear();
            for (size_t i = field; i < end; ++i) {
                const size_t from = i == 0 ? 0 : fieldEnds_[i - 1];
                record_.fields.emplace_back(bytes_.data() + from, fieldEnds_[i] - from);
            }
            at.handler.Record(record_);
        }
        field = end;
        // A later record ended on the same line starts on it.
        at.recordStart = at.pos;
        at.recordLine = at.line;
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
}

void CsvParser::ReadLine(Reading& at) {
    const size_t feed = at.text.find('\n', at.pos);
    const size_t next = feed == std::string_view::npos ? at.text.size() : feed + 1;
    if (csv_parse(parser_, at.text.data() + at.pos, next - at.pos, OnField, OnRecordEnd, this) < next - at.pos) {
        Restart(at, "a quote inside an unquoted cell, or after a closing quote");
        return;
    }
    if (!Deliver(at)) return;
    at.pos = next;
    ++at.line;
    // Between records: the next one starts on the next line at the earliest.
    if (parser_->pstate == 0) {
        at.recordStart = at.pos;
        at.recordLine = at.line;
    }
}

void CsvParser::Parse(std::string_view text, uint64_t firstLine, size_t fields, CsvRecordHandler& handler) {
    Reset();
    Reading at{text, fields, handler, 0, firstLine, 0, firstLine};
    for (;;) {
        while (at.pos < text.size()) ReadLine(at);
        if (parser_->pstate == 0) return;
        // The last line has no line end, or a quoted cell runs to the end of the text.
        --at.line;
        if (csv_fini(parser_, OnField, OnRecordEnd, this) != 0) {
            Restart(at, "a quoted cell is not closed");
            continue;
        }
        if (Deliver(at)) return;
    }
}

CsvCut CsvParser::NextCut(std::string& text, size_t from, size_t fields, size_t longest,
                          const std::function<bool()>& more) {
    // The line feed that ends the line at `pos`, reading on as needed; npos at the end of the text.
    auto lineEnd = [&](size_t pos) {
        for (size_t searched = pos;;) {
            const void* feed = std::memchr(text.data() + searched, '\n', text.size() - searched);
            if (feed != nullptr) return static_cast<size_t>(static_cast<const char*>(feed) - text.data());
            searched = text.size();
            if (!more()) return std::string::npos;
        }
    };

    // Most lines: read from between records, a line with an even count of quotes ends between
    // records, or cannot be read and reading goes on from the next line.
    const size_t feed = lineEnd(from);
    const char* begin = text.data() + from;
    const char* end = feed == std::string::npos ? text.data() + text.size() : text.data() + feed;
    const char* quote = static_cast<const char*>(std::memchr(begin, '"', static_cast<size_t>(end - begin)));
    if (quote == nullptr || std::count(quote, end, '"') % 2 == 0)
        return feed == std::string::npos ? CsvCut{text.size(), 0, false} : CsvCut{feed + 1, 1, false};

    // A line that ends inside quotes, or whose record breaks: read on as Parse does, records dropped.
    class Nothing : public CsvRecordHandler {
        void Record(const CsvRecord&) override {}
        void Unreadable(uint64_t, std::string_view, std::string_view) override {}
    } nothing;
    Reset();
    Reading at{text, fields, nothing, from, 0, from, 0};
    size_t furthest = from;
    for (;;) {
        if (parser_->pstate != 0 && at.pos - at.recordStart > longest)
            return {text.find('\n', at.recordStart) + 1, at.recordLine + 1, true};
        const size_t next = lineEnd(at.pos);
        if (next == std::string::npos) return {text.size(), at.line, false};
        furthest = std::max(furthest, next + 1);
        at.text = text;
        ReadLine(at);
        if (parser_->pstate == 0 && at.pos >= furthest) return {at.pos, at.line, false};
    }
}

}  // namespace quorvane::host
