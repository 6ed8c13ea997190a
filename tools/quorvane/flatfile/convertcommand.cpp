#include "quorvane/flatfile/convertcommand.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/outputfile.h"
#include "quorvane/batch/pipeline.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"
#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvrows.h"
#include "quorvane/flatfile/requestrows.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;
constexpr size_t kLinesShown = 10;

struct RequestsBatch : CsvBatch {
    std::string output;
};

// Request lines, and what the rows of each came to.
struct RequestBatch : Batch {
    struct Problem {
        size_t line;  // in the batch, from 0
        std::string reason;
    };
    std::vector<Problem> problems;
    uint64_t dropped = 0;
    uint64_t written = 0;
    // The first request written, so that the writer can tell whether it joins the last one before.
    size_t firstLine = 0;
    size_t firstBytes = 0;
    std::pair<std::string, std::string> firstKey, lastKey;
};

int ToRequests(const ConvertOptions& options, const PluginSchema& schema, unsigned threads) {
    const CsvOptions& csv = options.csvOptions;
    CsvInput input(options.inputs, schema, csv);
    OutputFile output(options.output);
    const bool onTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !onTerminal, input.TotalBytes());
    std::vector<std::unique_ptr<CsvRowReader>> readers;
    for (unsigned i = 0; i < threads; ++i) readers.push_back(std::make_unique<CsvRowReader>(csv));
    CsvCounts counts;
    OrderedPipeline<RequestsBatch> pipeline([&](RequestsBatch& batch) { return batch.ReadFrom(input); },
                                            [&](unsigned worker, RequestsBatch& batch) {
                                                CsvRowReader& reader = *readers[worker];
                                                reader.Read(batch.input, batch.rejected, batch.counts);
                                                std::string text;
                                                for (const SpellRows& spell : reader.SpellList().spells) {
                                                    BuildRequest(reader.Rows(), *batch.input.source->layout, spell, csv,
                                                                 text);
                                                    batch.output += text;
                                                    batch.output += '\n';
                                                }
                                            },
                                            [&](RequestsBatch& batch) {
                                                output.WriteBatch(batch.output);
                                                counts.Add(batch.counts);
                                            },
                                            [&](uint64_t rows) { return InterruptedAccount(output, rows, "rows"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    if (counts.episodes + counts.rejected == 0) throw HostError(exit_status::kUsage, "the input holds no rows");
    output.Commit();
    if (!options.quiet)
        std::fprintf(stderr, "%llu rows: %llu episodes in %llu requests, %llu rejected\n",
                     static_cast<unsigned long long>(counts.episodes + counts.rejected),
                     static_cast<unsigned long long>(counts.episodes), static_cast<unsigned long long>(counts.spells),
                     static_cast<unsigned long long>(counts.rejected));
    counts.PrintRejectedRows(stderr);
    return exit_status::kSuccess;
}

int ToRows(const ConvertOptions& options, const PluginSchema& schema, unsigned threads) {
    const CsvOptions& csv = options.csvOptions;
    InputReader reader(options.inputs);
    std::vector<const ModeSchema*> modes;
    for (const ModeSchema& mode : schema.Modes())
        if (csv.mode.empty() || mode.name == csv.mode) modes.push_back(&mode);
    const RequestRows rows(modes, csv);
    OutputFile output(options.output);
    output.Write(rows.Header());

    const bool onTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !onTerminal, reader.TotalBytes());
    uint64_t lines = 0, written = 0, dropped = 0, problems = 0;
    std::vector<std::string> inputNames;
    for (uint32_t i = 0; i < reader.Paths().size(); ++i) inputNames.push_back(reader.NameOf(i));
    std::vector<std::string> shown;
    std::pair<std::string, std::string> lastKey;
    bool anyWritten = false;
    OrderedPipeline<RequestBatch> pipeline(
        [&](RequestBatch& batch) { return reader.Next(batch, kBatchBytes); },
        [&](unsigned, RequestBatch& batch) {
            bool first = true;
            for (size_t i = 0; i < batch.Lines(); ++i) {
                const size_t before = batch.output.size();
                RequestRows::Result result = rows.Write(batch.Line(i), batch.output);
                std::pair<std::string, std::string> key(result.mode, result.spellId);
                if (result.problem.empty() && !first && key == batch.lastKey) {
                    batch.output.resize(before);
                    result.problem =
                        "it has the mode and spell \"Id\" of the request before it, so its rows would join that spell";
                }
                batch.dropped += result.droppedItems;
                if (!result.problem.empty()) {
                    batch.problems.push_back({i, std::move(result.problem)});
                    continue;
                }
                ++batch.written;
                if (first) {
                    batch.firstLine = i;
                    batch.firstBytes = batch.output.size();
                    batch.firstKey = key;
                }
                first = false;
                batch.lastKey = std::move(key);
            }
        },
        [&](RequestBatch& batch) {
            size_t from = 0;
            if (batch.written > 0 && anyWritten && batch.firstKey == lastKey) {
                from = batch.firstBytes;
                --batch.written;
                batch.problems.push_back(
                    {batch.firstLine,
                     "it has the mode and spell \"Id\" of the request before it, so its rows would join that spell"});
                std::stable_sort(batch.problems.begin(), batch.problems.end(),
                                 [](const auto& a, const auto& b) { return a.line < b.line; });
            }
            output.WriteBatch(std::string_view(batch.output).substr(from));
            if (batch.written > 0) {
                lastKey = batch.lastKey;
                anyWritten = true;
            }
            for (const RequestBatch::Problem& problem : batch.problems)
                if (shown.size() < kLinesShown) {
                    const LinePlace place = batch.Place(problem.line);
                    shown.push_back(inputNames[place.input] + ":" + std::to_string(place.line) + ": " + problem.reason);
                }
            problems += batch.problems.size();
            written += batch.written;
            dropped += batch.dropped;
            lines += batch.Lines();
        },
        [&](uint64_t records) { return InterruptedAccount(output, records, "requests"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    if (lines == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    output.Commit();
    if (!options.quiet || problems > 0)
        std::fprintf(stderr, "%llu lines: %llu requests written as rows, %llu not\n",
                     static_cast<unsigned long long>(lines), static_cast<unsigned long long>(written),
                     static_cast<unsigned long long>(problems));
    for (const std::string& text : shown) std::fprintf(stderr, "  %s\n", text.c_str());
    if (problems > shown.size()) std::fprintf(stderr, "  ...\n");
    if (dropped > 0)
        std::fprintf(stderr, "  %llu items left out: not input items of their mode, or not texts\n",
                     static_cast<unsigned long long>(dropped));
    return exit_status::kSuccess;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    interruption::Watch();
    const std::string folder = ResolveDataFolder(options.dataFolder);
    RequireDistinctFiles(options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs, {options.output});
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    // The schema is the grouper's: it lists a mode's fields once the mode has prepared.
    const PluginSchema schema(OpenGrouper(plugin, folder, options.keyFile)->Schema());
    RequireKnownMode(schema, options.csvOptions.mode);
    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    return options.to == "csv" ? ToRows(options, schema, threads) : ToRequests(options, schema, threads);
}

}  // namespace quorvane::host
