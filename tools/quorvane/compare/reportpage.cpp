#include "quorvane/compare/reportpage.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace quorvane::host {
namespace {

constexpr size_t kCharted = 20;

constexpr const char* kStyle = R"(
body { font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1d2433; background: #fff;
       max-width: 72rem; margin: 2rem auto; padding: 0 1.5rem; }
h1 { font-size: 1.45rem; margin: 0 0 .3rem; }
h2 { font-size: 1.1rem; margin: 2rem 0 .6rem; }
p.versions { color: #4a5365; margin: 0; }
code { font: 13px ui-monospace, Menlo, Consolas, monospace; background: #f1f3f6; padding: .1rem .3rem; border-radius: 3px; }
p.notice { background: #fff4d6; border-left: 4px solid #e0a100; padding: .5rem .8rem; }
table { border-collapse: collapse; }
th, td { padding: .3rem .75rem; border-bottom: 1px solid #e3e6eb; text-align: left; }
th { background: #f5f6f8; font-weight: 600; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
tr.all td { font-weight: 600; border-top: 2px solid #c8cdd5; }
tr.moved td { background: #fff7e0; }
svg text { font: 12px system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; fill: #1d2433; }
svg rect { fill: #3b6fd8; }
)";

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Share(uint64_t part, uint64_t whole) {
    if (whole == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

std::string Hrg(std::string_view hrg) { return hrg.empty() ? "(none)" : HtmlEscaped(hrg); }

void Cell(std::string& page, const std::string& text, bool number = false) {
    page += number ? "<td class=\"n\">" : "<td>";
    page += text;
    page += "</td>";
}

void TotalsRow(std::string& page, const std::string& mode, const VersionComparison::Totals& totals, bool all) {
    page += all ? "<tr class=\"all\">" : "<tr>";
    Cell(page, mode);
    Cell(page, Number(totals.records), true);
    Cell(page, Number(totals.changed), true);
    Cell(page, Share(totals.changed, totals.records), true);
    Cell(page, Number(totals.hrgChanged), true);
    Cell(page, Number(totals.errorsOnly), true);
    Cell(page, Number(totals.OtherOnly()), true);
    Cell(page, Number(totals.newlyGrouped), true);
    Cell(page, Number(totals.noLongerGrouped), true);
    page += "</tr>\n";
}

void TotalsTable(std::string& page, const VersionComparison& comparison) {
    page +=
        "<h2>Records per mode</h2>\n<table>\n<tr><th>Mode</th><th class=\"n\">Records</th><th class=\"n\">Changed</th>"
        "<th class=\"n\">Share changed</th><th class=\"n\">HRG changed</th><th class=\"n\">Errors only</th>"
        "<th class=\"n\">Other items only</th><th class=\"n\">Newly grouped</th><th class=\"n\">No longer "
        "grouped</th></tr>\n";
    for (const auto& [mode, totals] : comparison.Modes())
        TotalsRow(page, mode.empty() ? "(none)" : HtmlEscaped(mode), totals, false);
    TotalsRow(page, "All", comparison.All(), true);
    page += "</table>\n";
}

void LinesLeftOut(std::string& page, const CountedLines& lines, const std::string& why, const ReportFacts& facts) {
    if (lines.count == 0) return;
    page += "<p>Not compared, " + HtmlEscaped(why) + ": " + Number(lines.count) +
            (lines.count == 1 ? " line" : " lines") + "; the first: " + HtmlEscaped(lines.Places(facts.inputNames)) +
            ".</p>\n";
}

// Horizontal bars, the largest first, each labelled with its mode, level and HRGs.
void Chart(std::string& page, const std::vector<Transition>& transitions) {
    std::vector<const Transition*> changes;
    for (const Transition& transition : transitions)
        if (transition.from != transition.to) changes.push_back(&transition);
    std::sort(changes.begin(), changes.end(), [](const Transition* a, const Transition* b) {
        return std::tie(b->count, a->mode, a->level, a->from, a->to) <
               std::tie(a->count, b->mode, b->level, b->from, b->to);
    });
    if (changes.size() > kCharted) changes.resize(kCharted);
    page += "<h2>The " + Number(changes.size()) + " largest changes of HRG</h2>\n";
    if (changes.empty()) {
        page += "<p>No spell or episode changed HRG.</p>\n";
        return;
    }
    constexpr int kLabelWidth = 300, kBarWidth = 560, kRow = 24, kWidth = kLabelWidth + kBarWidth + 80;
    const double largest = static_cast<double>(changes.front()->count);
    const int height = kRow * static_cast<int>(changes.size()) + 8;
    page += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
            std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
            "\" role=\"img\" aria-label=\"The largest changes of HRG\">\n";
    int y = 4;
    for (const Transition* change : changes) {
        const std::string label = HtmlEscaped(change->mode) + " " + LevelName(change->level) + "  " +
                                  Hrg(change->from) + " \u2192 " + Hrg(change->to);
        const int bar = std::max(1, static_cast<int>(kBarWidth * static_cast<double>(change->count) / largest + 0.5));
        page += "<g><title>" + label + ": " + Number(change->count) + "</title>";
        page += "<text x=\"" + std::to_string(kLabelWidth - 10) + "\" y=\"" + std::to_string(y + 16) +
                "\" text-anchor=\"end\">" + label + "</text>";
        page += "<rect x=\"" + std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y + 4) + "\" width=\"" +
                std::to_string(bar) + "\" height=\"16\" rx=\"2\"/>";
        page += "<text x=\"" + std::to_string(kLabelWidth + bar + 6) + "\" y=\"" + std::to_string(y + 16) + "\">" +
                Number(change->count) + "</text></g>\n";
        y += kRow;
    }
    page += "</svg>\n";
}

void EveryTransition(std::string& page, const std::vector<Transition>& transitions) {
    page +=
        "<h2>Every transition</h2>\n<p>Spells and episodes by mode, level and count; the highlighted rows changed "
        "HRG.</p>\n"
        "<table>\n<tr><th>Mode</th><th>Level</th><th>From HRG</th><th>To HRG</th><th class=\"n\">Count</th></tr>\n";
    for (const Transition& transition : transitions) {
        page += transition.from != transition.to ? "<tr class=\"moved\">" : "<tr>";
        Cell(page, HtmlEscaped(transition.mode));
        Cell(page, LevelName(transition.level));
        Cell(page, Hrg(transition.from));
        Cell(page, Hrg(transition.to));
        Cell(page, Number(transition.count), true);
        page += "</tr>\n";
    }
    page += "</table>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string ReportPage(const VersionComparison& comparison, const std::vector<Transition>& transitions,
                       const ReportFacts& facts) {
    std::string inputs;
    for (const std::string& name : facts.inputNames) inputs += (inputs.empty() ? "" : ", ") + name;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>HRG changes: " +
        HtmlEscaped(facts.base) + " \u2192 " + HtmlEscaped(facts.next) + "</title>\n<style>" + kStyle +
        "</style>\n</head>\n<body>\n<h1>HRG changes from one version of the reference data to the other</h1>\n";
    page += "<p class=\"versions\">Base <code>" + HtmlEscaped(facts.base) + "</code>, new <code>" +
            HtmlEscaped(facts.next) + "</code>; " + Number(comparison.Lines()) + " lines of " + HtmlEscaped(inputs) +
            ".</p>\n";
    if (facts.sameVersion)
        page +=
            "<p class=\"notice\">The two folders hold the same reference data (their six files are identical): "
            "no record can change.</p>\n";
    if (facts.rows) {
        const RowFacts& rows = *facts.rows;
        page += "<p>" + Number(rows.rows) + " rows: " + Number(rows.episodes) + " episodes in " + Number(rows.spells) +
                " spells.";
        if (rows.rejected > 0)
            page += " Not compared, as rows that make no episode: " + Number(rows.rejected) + ", on lines " +
                    HtmlEscaped(rows.rejectedLines) + ".";
        page += "</p>\n";
    }
    TotalsTable(page, comparison);
    LinesLeftOut(page, comparison.NotRequests(), "as no grouping request (not JSON, or no \"Group\")", facts);
    LinesLeftOut(page, comparison.Oversized(),
                 "as a version's response is longer than " + Number(facts.maxResponse) + " bytes", facts);
    Chart(page, transitions);
    EveryTransition(page, transitions);
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace quorvane::host
