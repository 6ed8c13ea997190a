#include "quorvane/compare/comparecommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/outputfile.h"
#include "quorvane/batch/outputfolder.h"
#include "quorvane/batch/pipeline.h"
#include "quorvane/batch/progress.h"
#include "quorvane/compare/comparesummary.h"
#include "quorvane/compare/reportpage.h"
#include "quorvane/compare/versioncomparison.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"
#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvrows.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;

// What a batch adds to changed.jsonl, whichever format it was read from.
struct Changes {
    std::string lines;
    uint64_t count = 0;
};
struct LineBatch : Batch {
    Changes changes;
};
struct RowBatch : CsvBatch {
    Changes changes;
};

struct Versions {
    const Grouper& base;
    const Grouper& next;
};

// Each worker's room: a response buffer per version, so that the base response stays while the new
// one is made, and its own counts.
class Worker {
public:
    Worker() : base_(kDefaultBufferBytes), next_(kDefaultBufferBytes) {}

    // Groups `request` (NUL-terminated, `text` long) once with each version and counts it; a request
    // whose responses differ adds its line to `changes`.
    void Compare(const Versions& versions, const char* request, std::string_view text, LinePlace place,
                 Changes& changes) {
        const std::optional<std::string_view> before = versions.base.Process(request, base_, kDefaultMaxResponse);
        const std::optional<std::string_view> after =
            before ? versions.next.Process(request, next_, kDefaultMaxResponse) : std::nullopt;
        if (!before || !after) {
            comparison.AddOversized(place);
            base_.GiveBack();
            return;
        }
        const bool same = *before == *after;
        if (!same) {
            changes.lines.append("{\"Line\":").append(std::to_string(place.line)).append(",\"Request\":").append(text);
            changes.lines.append(",\"Base\":").append(*before).append(",\"New\":").append(*after).append("}\n");
            ++changes.count;
        }
        // Read only once the line is written: the responses are parsed in place.
        comparison.Add(request, base_.Data(), same ? nullptr : next_.Data(), place);
        base_.GiveBack();
        next_.GiveBack();
    }

    VersionComparison comparison;
    // Flat files only: the worker's reading of its rows, and the request it makes of a spell.
    std::unique_ptr<CsvRowReader> rows;
    std::string request;

private:
    ResponseBuffer base_;
    ResponseBuffer next_;
};

// A failure to open either version says which one it was.
template <class Open>
auto ForVersion(const char* side, const std::string& given, Open open) {
    try {
        return open();
    } catch (const HostError& error) {
        throw HostError(error.Status(),
                        std::string("the ") + side + " version (--" + side + " " + given + "): " + error.what());
    }
}

// The three outputs: made beside their places, put there together.
struct Outputs {
    explicit Outputs(const std::string& outDir)
        : folder(std::filesystem::u8path(outDir)),
          transitionsPath((folder / "transitions.csv").u8string()),
          changedPath((folder / "changed.jsonl").u8string()),
          reportPath((folder / "report.html").u8string()) {}

    void Open() {
        made.emplace(folder.u8string());
        transitions = std::make_unique<OutputFile>(transitionsPath);
        changed = std::make_unique<OutputFile>(changedPath);
        report = std::make_unique<OutputFile>(reportPath);
    }
    std::string Account(uint64_t records, const char* what) const {
        return std::to_string(records) + " " + what + " had been compared; " + transitionsPath + ", " + changedPath +
               " and " + reportPath + " were not produced";
    }

    const std::filesystem::path folder;
    const std::string transitionsPath, changedPath, reportPath;
    std::optional<OutputFolder> made;  // before the files, so that it outlives their temporaries
    std::unique_ptr<OutputFile> transitions, changed, report;
};

struct Run {
    const CompareOptions& options;
    const Versions versions;
    Outputs& outputs;
    std::vector<std::unique_ptr<Worker>> workers;
    uint64_t changedLines = 0;

    void Write(const Changes& changes) {
        outputs.changed->Write(changes.lines);
        changedLines += changes.count;
    }
};

void CompareLines(Run& run, InputReader& reader, unsigned threads, Progress& progress) {
    OrderedPipeline<LineBatch> pipeline([&](LineBatch& batch) { return reader.Next(batch, kBatchBytes); },
                                        [&](unsigned index, LineBatch& batch) {
                                            Worker& worker = *run.workers[index];
                                            for (size_t i = 0; i < batch.Lines(); ++i)
                                                worker.Compare(run.versions, batch.Line(i),
                                                               {batch.Line(i), batch.Length(i)}, batch.Place(i),
                                                               batch.changes);
                                        },
                                        [&](LineBatch& batch) { run.Write(batch.changes); },
                                        [&](uint64_t records) { return run.outputs.Account(records, "records"); });
    pipeline.Run(threads, progress);
}

CsvCounts CompareRows(Run& run, CsvInput& input, unsigned threads, Progress& progress) {
    const CsvOptions& csv = run.options.csvOptions;
    CsvCounts counts;
    OrderedPipeline<RowBatch> pipeline(
        [&](RowBatch& batch) { return batch.ReadFrom(input); },
        [&](unsigned index, RowBatch& batch) {
            Worker& worker = *run.workers[index];
            if (!worker.rows) worker.rows = std::make_unique<CsvRowReader>(csv);
            // Rows that make no episode are counted and named, not written: compare has no rejected.csv.
            worker.rows->Read(batch.input, batch.rejected, batch.counts);
            const CsvRows& rows = worker.rows->Rows();
            for (const SpellRows& spell : worker.rows->SpellList().spells) {
                BuildRequest(rows, *batch.input.source->layout, spell, csv, worker.request);
                worker.Compare(run.versions, worker.request.c_str(), worker.request,
                               {batch.input.source->index, rows.Line(spell.first)}, batch.changes);
            }
        },
        [&](RowBatch& batch) {
            run.Write(batch.changes);
            counts.Add(batch.counts);
        },
        [&](uint64_t rows) { return run.outputs.Account(rows, "rows"); });
    pipeline.Run(threads, progress);
    return counts;
}

}  // namespace

int RunCompare(const CompareOptions& options) {
    interruption::Watch();
    if (!options.csvOptions.keep.empty())
        throw HostError(exit_status::kUsage, "--keep copies columns beside group's flat outputs; compare writes none");
    Outputs outputs(options.outDir);
    const std::vector<std::string> written = {outputs.transitionsPath, outputs.changedPath, outputs.reportPath};
    std::unique_ptr<InputReader> lines;
    if (!options.csv) {
        lines = std::make_unique<InputReader>(options.inputs);
        RequireDistinctFiles(lines->Paths(), written);
    } else {
        RequireDistinctFiles(options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs, written);
    }
    const std::string baseFolder = ForVersion("base", options.base, [&] { return ResolveDataFolder(options.base); });
    const std::string nextFolder = ForVersion("new", options.next, [&] { return ResolveDataFolder(options.next); });
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    // The versions prepare at once: national data takes about as long to prepare as a few hundred
    // thousand requests take to group. Without a thread for it, the new one prepares after the base.
    const auto openNext = [&] {
        return ForVersion("new", options.next, [&] { return OpenGrouper(plugin, nextFolder, options.keyFile); });
    };
    std::future<std::unique_ptr<Grouper>> opening;
    try {
        opening = std::async(std::launch::async, openNext);
    } catch (const std::system_error&) {
        opening = std::async(std::launch::deferred, openNext);
    }
    const std::unique_ptr<Grouper> base =
        ForVersion("base", options.base, [&] { return OpenGrouper(plugin, baseFolder, options.keyFile); });
    const std::unique_ptr<Grouper> next = opening.get();

    // Flat files read by the base version's schema: the rows make the same requests for both.
    std::optional<PluginSchema> schema;
    std::unique_ptr<CsvInput> rows;
    if (options.csv) {
        schema.emplace(base->Schema());
        RequireKnownMode(*schema, options.csvOptions.mode);
        rows = std::make_unique<CsvInput>(options.inputs, *schema, options.csvOptions);
    }

    ReportFacts facts;
    facts.base = options.base;
    facts.next = options.next;
    facts.sameVersion = SameDataFiles(baseFolder, nextFolder);
    facts.maxResponse = kDefaultMaxResponse;
    if (lines)
        for (uint32_t i = 0; i < lines->Paths().size(); ++i) facts.inputNames.push_back(lines->NameOf(i));
    else
        for (const CsvSource& source : rows->Sources()) facts.inputNames.push_back(source.name);
    if (facts.sameVersion)
        std::fprintf(stderr,
                     "quorvane: %s and %s hold the same reference data: no record can change; comparing all the same\n",
                     options.base.c_str(), options.next.c_str());

    outputs.Open();
    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    Progress progress(!options.quiet && IsTerminal(stderr), lines ? lines->TotalBytes() : rows->TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    Run run{options, {*base, *next}, outputs, {}};
    for (unsigned i = 0; i < threads; ++i) run.workers.push_back(std::make_unique<Worker>());
    if (lines) {
        CompareLines(run, *lines, threads, progress);
    } else {
        const CsvCounts counts = CompareRows(run, *rows, threads, progress);
        if (counts.episodes + counts.rejected == 0) throw HostError(exit_status::kUsage, "the input holds no rows");
        facts.rows = RowFacts{counts.episodes + counts.rejected, counts.episodes, counts.spells, counts.rejected,
                              counts.RejectedLines()};
    }
    progress.Finish();
    VersionComparison comparison;
    for (const std::unique_ptr<Worker>& worker : run.workers) comparison.Merge(worker->comparison);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (comparison.Lines() == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    if (!options.quiet) PrintTotals(stderr, comparison, facts, seconds);
    if (comparison.All().records == 0 && comparison.Oversized().count == 0)
        throw HostError(exit_status::kUsage,
                        "no line of the input is a grouping request (not JSON, or no \"Group\"); first: " +
                            comparison.NotRequests().Places(facts.inputNames));

    const std::vector<Transition> transitions = comparison.Transitions();
    outputs.transitions->Write(TransitionsCsv(transitions));
    outputs.report->Write(ReportPage(comparison, transitions, facts));
    outputs.transitions->Commit();
    outputs.changed->Commit();
    outputs.report->Commit();
    if (!options.quiet)
        std::fprintf(stderr, "written: %s (%zu transitions), %s (%llu changed records), %s\n",
                     outputs.transitionsPath.c_str(), transitions.size(), outputs.changedPath.c_str(),
                     static_cast<unsigned long long>(run.changedLines), outputs.reportPath.c_str());
    return comparison.Oversized().count > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace quorvane::host
