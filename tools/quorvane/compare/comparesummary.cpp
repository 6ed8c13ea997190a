#include "quorvane/compare/comparesummary.h"

#include <initializer_list>
#include <string_view>

#include "quorvane/flatfile/csvtext.h"

namespace quorvane::host {
namespace {

unsigned long long Count(uint64_t value) { return static_cast<unsigned long long>(value); }

double Percent(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void PrintRow(std::FILE* out, const std::string& mode, const VersionComparison::Totals& totals) {
    std::fprintf(out, "  %-8s %10llu %10llu %7.1f%% %12llu %12llu %12llu %14llu %18llu\n", mode.c_str(),
                 Count(totals.records), Count(totals.changed), Percent(totals.changed, totals.records),
                 Count(totals.hrgChanged), Count(totals.errorsOnly), Count(totals.OtherOnly()),
                 Count(totals.newlyGrouped), Count(totals.noLongerGrouped));
}

void PrintLeftOut(std::FILE* out, const CountedLines& lines, const std::string& why, const ReportFacts& facts) {
    if (lines.count == 0) return;
    std::fprintf(out, "  %llu lines %s: not compared\n    first: %s\n", Count(lines.count), why.c_str(),
                 lines.Places(facts.inputNames).c_str());
}

}  // namespace

std::string TransitionsCsv(const std::vector<Transition>& transitions) {
    std::string text = "Group,Level,FromHRG,ToHRG,Count\n";
    for (const Transition& transition : transitions) {
        const std::string count = std::to_string(transition.count);
        AppendCsvRow(text,
                     std::initializer_list<std::string_view>{transition.mode, LevelName(transition.level),
                                                             transition.from, transition.to, count},
                     ',');
    }
    return text;
}

void PrintTotals(std::FILE* out, const VersionComparison& comparison, const ReportFacts& facts, double seconds) {
    const VersionComparison::Totals all = comparison.All();
    const double rate = seconds > 0 ? static_cast<double>(comparison.Lines()) / seconds : 0;
    std::fprintf(out,
                 "%llu records in %.2f s (%.0f records/s), each grouped with both versions: %llu changed (%.1f%%)\n",
                 Count(comparison.Lines()), seconds, rate, Count(all.changed), Percent(all.changed, all.records));
    if (facts.sameVersion) std::fprintf(out, "  the two folders hold the same reference data\n");
    if (facts.rows) {
        const RowFacts& rows = *facts.rows;
        std::fprintf(out, "  %llu rows: %llu episodes in %llu spells, %llu rejected\n", Count(rows.rows),
                     Count(rows.episodes), Count(rows.spells), Count(rows.rejected));
        if (rows.rejected > 0)
            std::fprintf(out, "  rejected rows on lines %s: not compared\n", rows.rejectedLines.c_str());
    }
    std::fprintf(out, "  %-8s %10s %10s %8s %12s %12s %12s %14s %18s\n", "mode", "records", "changed", "share",
                 "HRG changed", "errors only", "other items", "newly grouped", "no longer grouped");
    for (const auto& [mode, totals] : comparison.Modes()) PrintRow(out, mode.empty() ? "(none)" : mode, totals);
    PrintRow(out, "all", all);
    PrintLeftOut(out, comparison.NotRequests(), "were not a grouping request (not JSON, or no \"Group\")", facts);
    PrintLeftOut(out, comparison.Oversized(),
                 "had a response longer than " + std::to_string(facts.maxResponse) + " bytes in a version", facts);
}

}  // namespace quorvane::host
