#include "quorvane/explain/explaincommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "quorvane/batch/groupingstats.h"
#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/outputfile.h"
#include "quorvane/batch/pipeline.h"
#include "quorvane/batch/progress.h"
#include "quorvane/batch/requestcheck.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"
#include "quorvane/explain/explanationtext.h"
#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvrows.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;
// An explanation is several times its response; a worker's buffer starts with room for a usual one.
constexpr uint64_t kFirstBuffer = 256 * 1024;

// One line of the input: its explanation in words, or what it is instead.
void AppendAccount(std::string& out, const std::string& where, std::string_view line,
                   const std::optional<std::string_view>& explained, uint64_t maxResponse) {
    if (!explained) {
        out.append(where).append(": response longer than --max-response (").append(std::to_string(maxResponse));
        out.append(" bytes)\n\n");
    } else if (*explained == "{}") {
        out.append(where).append(": not a grouping request: ").append(WhyNotARequest(line)).append("\n\n");
    } else {
        AppendExplanation(out, where, InspectRequest(std::string(line).c_str()).group, *explained);
        out.append("\n");
    }
}

// What each worker keeps between batches.
struct Worker {
    ResponseBuffer buffer{kFirstBuffer};
    GroupingStats stats;
    std::string request;  // a request made of CSV rows

    // Explains one request (`length` bytes at `text`, NUL-terminated) into `out`: its response with the
    // trace for --json, else its account in words.
    void Explain(const Grouper& grouper, const ExplainOptions& options, const char* text, size_t length,
                 LinePlace place, const std::vector<std::string>& inputNames, std::string& out) {
        const std::optional<std::string_view> explained = grouper.Explain(text, buffer, options.maxResponse);
        if (options.json) {
            out.append(explained.value_or("{}")).append("\n");
        } else {
            const std::string where = inputNames[place.input] + " line " + std::to_string(place.line);
            AppendAccount(out, where, {text, length}, explained, options.maxResponse);
        }
        // The count reads the response in place, so it comes after the account.
        if (explained)
            stats.Add(text, buffer.Data(), place);
        else
            stats.AddOversized(place);
        buffer.GiveBack();
    }
};

std::vector<GroupingStats> StatsOf(const std::vector<Worker>& workers) {
    std::vector<GroupingStats> stats;
    for (const Worker& worker : workers) stats.push_back(worker.stats);
    return stats;
}

// Request lines.
int ExplainLines(const ExplainOptions& options, const Grouper& grouper, unsigned threads) {
    InputReader reader(options.inputs);
    RequireDistinctFiles(reader.Paths(), {options.output});
    OutputFile output(options.output);

    // Accounts shown on the terminal would run into the progress line, and show progress themselves.
    const bool onTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !onTerminal, reader.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> inputNames;
    for (uint32_t i = 0; i < reader.Paths().size(); ++i) inputNames.push_back(reader.NameOf(i));
    std::vector<Worker> workers(threads);
    OrderedPipeline<Batch> pipeline([&](Batch& batch) { return reader.Next(batch, kBatchBytes); },
                                    [&](unsigned index, Batch& batch) {
                                        Worker& worker = workers[index];
                                        for (size_t i = 0; i < batch.Lines(); ++i)
                                            worker.Explain(grouper, options, batch.Line(i), batch.Length(i),
                                                           batch.Place(i), inputNames, batch.output);
                                    },
                                    [&](Batch& batch) {
                                        output.WriteBatch(batch.output);
                                    },
                                    [&](uint64_t records) { return InterruptedAccount(output, records, "records"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const GroupingStats stats =
        SummarizeRun(StatsOf(workers), options.quiet ? nullptr : stderr, seconds, inputNames, options.maxResponse);
    output.Commit();
    return stats.Oversized() > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

struct RowsBatch : CsvBatch {
    std::string output;
};

// Rows of episodes, as `group --format csv` reads them: each spell they make is explained, named by
// its file and the line of its first row; rejected rows are counted in the report.
int ExplainRows(const ExplainOptions& options, const Grouper& grouper, unsigned threads) {
    const CsvOptions& csv = options.csvOptions;
    RequireDistinctFiles(options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs, {options.output});
    const PluginSchema schema(grouper.Schema());
    RequireKnownMode(schema, csv.mode);
    CsvInput input(options.inputs, schema, csv);
    OutputFile output(options.output);

    const bool onTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !onTerminal, input.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> inputNames;
    for (const CsvSource& source : input.Sources()) inputNames.push_back(source.name);
    std::vector<Worker> workers(threads);
    std::vector<std::unique_ptr<CsvRowReader>> readers;
    for (unsigned i = 0; i < threads; ++i) readers.push_back(std::make_unique<CsvRowReader>(csv));
    CsvCounts counts;
    OrderedPipeline<RowsBatch> pipeline(
        [&](RowsBatch& batch) { return batch.ReadFrom(input); },
        [&](unsigned index, RowsBatch& batch) {
            Worker& worker = workers[index];
            CsvRowReader& reader = *readers[index];
            reader.Read(batch.input, batch.rejected, batch.counts);
            for (const SpellRows& spell : reader.SpellList().spells) {
                BuildRequest(reader.Rows(), *batch.input.source->layout, spell, csv, worker.request);
                const LinePlace place{batch.input.source->index, reader.Rows().Line(spell.first)};
                worker.Explain(grouper, options, worker.request.c_str(), worker.request.size(), place, inputNames,
                               batch.output);
            }
        },
        [&](RowsBatch& batch) {
            output.WriteBatch(batch.output);
            counts.Add(batch.counts);
        },
        [&](uint64_t rows) { return InterruptedAccount(output, rows, "rows"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    if (counts.episodes + counts.rejected == 0) throw HostError(exit_status::kUsage, "the input holds no rows");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const GroupingStats stats =
        SummarizeRun(StatsOf(workers), options.quiet ? nullptr : stderr, seconds, inputNames, options.maxResponse);
    output.Commit();
    if (!options.quiet) {
        counts.PrintRows(stderr);
        counts.PrintRejectedRows(stderr);
    }
    return stats.Oversized() > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace

int RunExplain(const ExplainOptions& options) {
    interruption::Watch();
    const std::string folder = ResolveDataFolder(options.dataFolder);
    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    plugin.RequireExplanations();
    const std::unique_ptr<Grouper> grouper = OpenGrouper(plugin, folder, options.keyFile);
    return options.csv ? ExplainRows(options, *grouper, threads) : ExplainLines(options, *grouper, threads);
}

}  // namespace quorvane::host
