#include "quorvane/comparecommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "quorvane/comparesummary.h"
#include "quorvane/datafolder.h"
#include "quorvane/hosterror.h"
#include "quorvane/inputreader.h"
#include "quorvane/interruption.h"
#include "quorvane/outputfile.h"
#include "quorvane/pipeline.h"
#include "quorvane/platform.h"
#include "quorvane/plugin.h"
#include "quorvane/progress.h"
#include "quorvane/reportpage.h"
#include "quorvane/versioncomparison.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;

// A batch of request lines, and its lines of changed.jsonl in `output`.
struct CompareBatch : Batch {
    uint64_t changed = 0;  // the lines it adds to changed.jsonl
};

// Each worker's room: a response buffer per version, so that the base response stays while the new
// one is made, and its own counts.
struct Worker {
    Worker() : base(kDefaultBufferBytes), next(kDefaultBufferBytes) {}
    ResponseBuffer base;
    ResponseBuffer next;
    VersionComparison comparison;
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

void AppendChanged(std::string& out, uint64_t line, std::string_view request, std::string_view base,
                   std::string_view next) {
    out.append("{\"Line\":").append(std::to_string(line)).append(",\"Request\":").append(request);
    out.append(",\"Base\":").append(base).append(",\"New\":").append(next).append("}\n");
}

}  // namespace

int RunCompare(const CompareOptions& options) {
    interruption::Watch();
    InputReader reader(options.inputs);
    const std::filesystem::path outDir(options.outDir);
    const std::string transitionsPath = (outDir / "transitions.csv").string();
    const std::string changedPath = (outDir / "changed.jsonl").string();
    const std::string reportPath = (outDir / "report.html").string();
    RequireDistinctFiles(reader.Paths(), {transitionsPath, changedPath, reportPath});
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

    ReportFacts facts;
    facts.base = options.base;
    facts.next = options.next;
    facts.sameVersion = SameDataFiles(baseFolder, nextFolder);
    facts.maxResponse = kDefaultMaxResponse;
    for (uint32_t i = 0; i < reader.Paths().size(); ++i) facts.inputNames.push_back(reader.NameOf(i));
    if (facts.sameVersion)
        std::fprintf(stderr,
                     "quorvane: %s and %s hold the same reference data: no record can change; comparing all the same\n",
                     options.base.c_str(), options.next.c_str());

    if (!options.outDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(outDir, error);
        if (error)
            throw HostError(exit_status::kFailure, "cannot make the folder " + options.outDir + ": " + error.message());
    }
    OutputFile transitions(transitionsPath);
    OutputFile changed(changedPath);
    OutputFile report(reportPath);

    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    Progress progress(!options.quiet && IsTerminal(stderr), reader.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Worker>> workers(threads);
    uint64_t changedLines = 0;
    OrderedPipeline<CompareBatch> pipeline(
        [&](CompareBatch& batch) { return reader.Next(batch, kBatchBytes); },
        [&](unsigned index, CompareBatch& batch) {
            if (!workers[index]) workers[index] = std::make_unique<Worker>();
            Worker& worker = *workers[index];
            for (size_t i = 0; i < batch.Lines(); ++i) {
                const char* request = batch.Line(i);
                const LinePlace place = batch.Place(i);
                const std::optional<std::string_view> before = base->Process(request, worker.base, kDefaultMaxResponse);
                const std::optional<std::string_view> after =
                    before ? next->Process(request, worker.next, kDefaultMaxResponse) : std::nullopt;
                if (!before || !after) {
                    worker.comparison.AddOversized(place);
                    worker.base.GiveBack();
                    continue;
                }
                const bool same = *before == *after;
                if (!same) {
                    AppendChanged(batch.output, place.line, {request, batch.Length(i)}, *before, *after);
                    ++batch.changed;
                }
                // Read only once the line is written: the responses are parsed in place.
                worker.comparison.Add(request, worker.base.Data(), same ? nullptr : worker.next.Data(), place);
                worker.base.GiveBack();
                worker.next.GiveBack();
            }
        },
        [&](CompareBatch& batch) {
            changed.Write(batch.output);
            changedLines += batch.changed;
        },
        [&](uint64_t records) {
            return std::to_string(records) + " records had been compared; " + transitionsPath + ", " + changedPath +
                   " and " + reportPath + " were not produced";
        });
    pipeline.Run(threads, progress);
    progress.Finish();
    VersionComparison comparison;
    for (const std::unique_ptr<Worker>& worker : workers)
        if (worker) comparison.Merge(worker->comparison);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (comparison.Lines() == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    if (!options.quiet) PrintTotals(stderr, comparison, facts, seconds);
    if (comparison.All().records == 0 && comparison.Oversized().count == 0)
        throw HostError(exit_status::kUsage,
                        "no line of the input is a grouping request (not JSON, or no \"Group\"); first: " +
                            comparison.NotRequests().Places(facts.inputNames));

    const std::vector<Transition> rows = comparison.Transitions();
    transitions.Write(TransitionsCsv(rows));
    report.Write(ReportPage(comparison, rows, facts));
    transitions.Commit();
    changed.Commit();
    report.Commit();
    if (!options.quiet)
        std::fprintf(stderr, "written: %s (%zu transitions), %s (%llu changed records), %s\n", transitionsPath.c_str(),
                     rows.size(), changedPath.c_str(), static_cast<unsigned long long>(changedLines),
                     reportPath.c_str());
    return comparison.Oversized().count > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace quorvane::host
