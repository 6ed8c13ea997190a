#include "quorvane/flatfile/csvinput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/flatfile/csvspells.h"

namespace quorvane::host {
namespace {

constexpr size_t kReadSize = 64 * 1024;
// A record still open this far from its start is taken for a stray quote: its run ends after its
// first line, and the worker reports that line.
constexpr size_t kMaxQuotedRecord = size_t{64} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsStandardInput(const std::string& path) { return path == "-"; }

std::optional<uint64_t> SizeOf(std::FILE* stream) {
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

// The first record of a text, or why it cannot be read, and how many records, readable or not, it held.
class FirstRecord : public CsvRecordHandler {
public:
    std::optional<std::vector<std::string>> fields;
    std::string problem;
    size_t records = 0;

    void Record(const CsvRecord& record) override {
        if (records++ == 0) fields.emplace(record.fields.begin(), record.fields.end());
    }
    void Unreadable(uint64_t, std::string_view reason, std::string_view) override {
        if (records++ == 0) problem = reason;
    }
};

}  // namespace

CsvInput::CsvInput(const std::vector<std::string>& paths, const PluginSchema& schema, const CsvOptions& options)
    : options_(options), parser_(options.delimiter) {
    const std::vector<std::string> names = paths.empty() ? std::vector<std::string>{"-"} : paths;
    files_.resize(names.size());
    sources_.resize(names.size());
    uint64_t total = 0;
    bool known = true;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        sources_[i].index = static_cast<uint32_t>(i);
        sources_[i].name = IsStandardInput(name) ? "standard input" : name;
        if (!IsStandardInput(name) && IsDirectory(name))
            throw HostError(exit_status::kUsage, "cannot read " + name + ": it is a folder");
        files_[i].stream = IsStandardInput(name) ? stdin : std::fopen(name.c_str(), "rb");
        if (files_[i].stream == nullptr)
            throw HostError(exit_status::kUsage, "cannot read " + name + ": " + std::strerror(errno));
        const std::optional<uint64_t> size = SizeOf(files_[i].stream);
        known = known && size.has_value();
        total += size.value_or(0);

        // The header: after a byte order mark, the first record.
        File& file = files_[i];
        while (file.buffer.size() < kByteOrderMark.size() && ReadMore(i)) {
        }
        if (std::string_view(file.buffer).substr(0, kByteOrderMark.size()) == kByteOrderMark)
            file.buffer.erase(0, kByteOrderMark.size()), file.unreported += kByteOrderMark.size();
        const CsvCut cut = NextCut(i, 0, 0);
        const size_t end = cut.end;
        if (end == 0)
            throw HostError(exit_status::kUsage,
                            sources_[i].name + " is empty: a CSV input starts with its header line");
        FirstRecord header;
        parser_.Parse(std::string_view(file.buffer).substr(0, end), 1, 0, header);
        // The library also ends a record at a carriage return alone, which ends no line: the rows
        // after one on the header's line would be lost unread.
        if (header.fields && header.records > 1) {
            header.fields.reset();
            header.problem = "a carriage return without a line feed ends it early";
        }
        if (!header.fields)
            throw HostError(exit_status::kUsage, sources_[i].name + ": line 1: the header cannot be read: " +
                                                     (header.problem.empty() ? "it is blank" : header.problem));
        sources_[i].layout = std::make_unique<CsvLayout>(sources_[i].name, std::move(*header.fields), schema, options);
        file.buffer.erase(0, end);
        file.unreported += end;
        file.nextLine = 1 + cut.lines;
    }
    if (known) totalBytes_ = total;
}

CsvInput::~CsvInput() {
    for (File& file : files_)
        if (file.stream != nullptr && file.stream != stdin) std::fclose(file.stream);
}

bool CsvInput::ReadMore(size_t index) {
    File& file = files_[index];
    if (file.ended) return false;
    const size_t old = file.buffer.size();
    file.buffer.resize(old + kReadSize);
    const size_t got = std::fread(file.buffer.data() + old, 1, kReadSize, file.stream);
    file.buffer.resize(old + got);
    if (got > 0) return true;
    if (std::ferror(file.stream))
        throw HostError(exit_status::kFailure, "reading " + sources_[index].name + " failed: " + std::strerror(errno));
    file.ended = true;
    return false;
}

CsvCut CsvInput::NextCut(size_t index, size_t from, size_t fields) {
    File& file = files_[index];
    if (from == 0 && file.pending) return *std::exchange(file.pending, std::nullopt);
    return parser_.NextCut(file.buffer, from, fields, kMaxQuotedRecord, [&] { return ReadMore(index); });
}

std::vector<CsvInput::Key> CsvInput::KeysIn(size_t index, size_t from, size_t to) {
    class Keys : public CsvRecordHandler {
    public:
        Keys(const CsvOptions& options, const CsvLayout& layout) : options_(options), layout_(layout) {}
        std::vector<Key> keys;
        void Record(const CsvRecord& record) override {
            const auto group = layout_.GroupColumn();
            const SpellKey key = KeyOf(options_, group ? record.fields[*group] : std::string_view(),
                                       record.fields[*layout_.SpellIdColumn()]);
            keys.emplace_back(key.mode, key.spellId);
        }
        void Unreadable(uint64_t, std::string_view, std::string_view) override {}

    private:
        const CsvOptions& options_;
        const CsvLayout& layout_;
    };
    const CsvLayout& layout = *sources_[index].layout;
    Keys keys(options_, layout);
    parser_.Parse(std::string_view(files_[index].buffer).substr(from, to - from), 1, layout.Columns(), keys);
    return std::move(keys.keys);
}

bool CsvInput::Next(CsvText& out, size_t batchBytes) {
    for (; current_ < files_.size(); ++current_) {
        File& file = files_[current_];
        const size_t fields = sources_[current_].layout->Columns();
        size_t pos = 0;
        size_t last = 0;
        uint64_t lines = 0;
        bool forced = false;
        while (pos < batchBytes && !forced) {
            const CsvCut cut = NextCut(current_, pos, fields);
            if (cut.end == pos) break;
            last = pos;
            pos = cut.end;
            lines += cut.lines;
            forced = cut.forced;
        }
        if (pos == 0) {
            if (file.stream != stdin) std::fclose(file.stream);
            file.stream = nullptr;
            file.buffer = std::string();
            continue;
        }
        // The rows after the cut that continue the last spell go with it. A row that cannot be read is
        // in no spell and ends none, as within a run: it goes too, and the spell of the next row that
        // can be read decides, unless a long run of such rows comes first. A cut forced by a record
        // that runs on too long is kept.
        std::optional<Key> overlong;
        if (sources_[current_].layout->SpellIdColumn() && !forced) {
            const std::vector<Key> before = KeysIn(current_, last, pos);
            std::optional<Key> key;
            if (!before.empty()) key = before.back();
            for (size_t pulled = 0, unreadable = 0; unreadable < kMaxSpellRows && !forced;) {
                const CsvCut cut = NextCut(current_, pos, fields);
                if (cut.end == pos) break;
                const std::vector<Key> next = KeysIn(current_, pos, cut.end);
                if (!next.empty() && key && next.front() != *key) {
                    file.pending = cut;
                    break;
                }
                if (!next.empty() && pulled == kMaxSpellRows) {
                    overlong = key;
                    file.pending = cut;
                    break;
                }
                pos = cut.end;
                lines += cut.lines;
                forced = cut.forced;
                unreadable = next.empty() ? unreadable + 1 : 0;
                for (const Key& row : next) {
                    pulled = key && row == *key ? pulled + 1 : 1;
                    key = row;
                }
            }
        }
        out.source = &sources_[current_];
        // The run takes the buffer; only what is left after the cut is copied back.
        out.text.swap(file.buffer);
        file.buffer.assign(out.text, pos, std::string::npos);
        out.text.resize(pos);
        if (file.pending) file.pending->end -= pos;
        out.firstLine = file.nextLine;
        file.nextLine += lines;
        out.overlong = std::move(file.overlong);
        file.overlong = std::move(overlong);
        out.inputBytes = pos + file.unreported;
        file.unreported = 0;
        return true;
    }
    return false;
}

}  // namespace quorvane::host
