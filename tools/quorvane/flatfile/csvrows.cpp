#include "quorvane/flatfile/csvrows.h"

#include <algorithm>
#include <functional>

#include "quorvane/flatfile/csvtext.h"

namespace quorvane::host {

void CsvCounts::Add(const CsvCounts& later) {
    episodes += later.episodes;
    rejected += later.rejected;
    spells += later.spells;
    for (const uint64_t line : later.rejectedLines)
        if (rejectedLines.size() < kLinesShown) rejectedLines.push_back(line);
}

std::string CsvCounts::RejectedLines() const {
    std::string text;
    for (const uint64_t line : rejectedLines) text += (text.empty() ? "" : ", ") + std::to_string(line);
    return text + (rejected > rejectedLines.size() ? " ..." : "");
}

void CsvCounts::PrintRows(std::FILE* out) const {
    std::fprintf(out, "  %llu rows: %llu episodes in %llu spells, %llu rejected\n",
                 static_cast<unsigned long long>(episodes + rejected), static_cast<unsigned long long>(episodes),
                 static_cast<unsigned long long>(spells), static_cast<unsigned long long>(rejected));
}

void CsvCounts::PrintRejectedRows(std::FILE* out) const {
    if (rejected == 0) return;
    std::fprintf(out,
                 "  rejected rows on lines %s (group --format csv --out-dir writes them with their reasons to "
                 "rejected.csv)\n",
                 RejectedLines().c_str());
}

bool CsvBatch::ReadFrom(CsvInput& from) {
    if (!from.Next(input, kCsvBatchBytes)) return false;
    inputBytes = input.inputBytes;
    return true;
}

struct Reject {
    uint64_t line;
    std::string reason;
    std::string text;
};

class CsvRowReader::Collector : public CsvRecordHandler {
public:
    Collector(CsvRows& rows, std::vector<Reject>& rejects) : rows_(rows), rejects_(rejects) {}
    void Record(const CsvRecord& record) override { rows_.Add(record); }
    void Unreadable(uint64_t line, std::string_view reason, std::string_view text) override {
        rejects_.push_back({line, std::string(reason), std::string(text)});
    }

private:
    CsvRows& rows_;
    std::vector<Reject>& rejects_;
};

CsvRowReader::CsvRowReader(const CsvOptions& options) : options_(options), parser_(options.delimiter) {}

void CsvRowReader::Read(const CsvText& text, std::string& rejected, CsvCounts& counts) {
    const CsvLayout& layout = *text.source->layout;
    rows_.Clear();
    std::vector<Reject> rejects;
    Collector collector(rows_, rejects);
    parser_.Parse(text.text, text.firstLine, layout.Columns(), collector);
    spells_ = FormSpells(rows_, layout, options_, text.overlong);

    for (const RejectedRow& reject : spells_.rejected) {
        // The row as it reads, written again.
        row_.clear();
        for (size_t column = 0; column < layout.Columns(); ++column) {
            if (column > 0) row_ += options_.delimiter;
            AppendCsvCell(row_, rows_.Cell(reject.row, column), options_.delimiter);
        }
        rejects.push_back({rows_.Line(reject.row), reject.reason, row_});
    }
    std::stable_sort(rejects.begin(), rejects.end(), [](const Reject& a, const Reject& b) { return a.line < b.line; });
    for (const Reject& reject : rejects) {
        rejected += std::to_string(reject.line);
        rejected += options_.delimiter;
        AppendCsvCell(rejected, reject.reason, options_.delimiter);
        rejected += options_.delimiter;
        AppendCsvCell(rejected, reject.text, options_.delimiter);
        rejected += '\n';
        if (counts.rejectedLines.size() < CsvCounts::kLinesShown) counts.rejectedLines.push_back(reject.line);
    }
    counts.rejected += rejects.size();
    counts.episodes += rows_.Size() - spells_.rejected.size();
    counts.spells += spells_.spells.size();
    const auto spellId = layout.SpellIdColumn();
    if (spellId) {
        for (const SpellRows& spell : spells_.spells) {
            std::string key = spell.mode->mode->name;
            key += '\0';
            key.append(rows_.Cell(spell.first, *spellId));
            counts.spellKeys.push_back(std::hash<std::string>()(key));
        }
    }
}

}  // namespace quorvane::host
