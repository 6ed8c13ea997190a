#include "quorvane/groupcommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "quorvane/batch/groupingstats.h"
#include "quorvane/batch/inputreader.h"
#include "quorvane/batch/outputfile.h"
#include "quorvane/batch/pipeline.h"
#include "quorvane/batch/progress.h"
#include "quorvane/core/datafolder.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"
#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvgroup.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;

// A rejects row: the input, the line, the reason and the line itself, tab-separated.
void Reject(Batch& batch, size_t i, const char* reason, const std::vector<std::string>& inputNames,
            const char* lineEnd) {
    const LinePlace place = batch.Place(i);
    batch.rejects.append(inputNames[place.input]).append("\t").append(std::to_string(place.line));
    batch.rejects.append("\t").append(reason).append("\t").append(batch.Line(i), batch.Length(i)).append(lineEnd);
}

}  // namespace

int RunGroup(const GroupOptions& options) {
    interruption::Watch();
    const std::string folder = ResolveDataFolder(options.dataFolder);
    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    if (options.csv) return RunCsvGroup(options, folder, threads);
    InputReader reader(options.inputs);
    std::vector<std::string> outputs = {options.output};
    if (!options.rejects.empty()) outputs.push_back(options.rejects);
    RequireDistinctFiles(reader.Paths(), outputs);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    const std::unique_ptr<Grouper> grouper = OpenGrouper(plugin, folder, options.keyFile);
    OutputFile output(options.output);
    std::unique_ptr<OutputFile> rejects;
    if (!options.rejects.empty()) rejects = std::make_unique<OutputFile>(options.rejects);

    // Responses shown on the terminal would run into the progress line, and show progress themselves.
    const bool responsesOnTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !responsesOnTerminal, reader.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> inputNames;
    for (uint32_t i = 0; i < reader.Paths().size(); ++i) inputNames.push_back(reader.NameOf(i));
    const std::string tooLong =
        "response longer than --max-response (" + std::to_string(options.maxResponse) + " bytes)";
    const char* lineEnd = options.crlf ? "\r\n" : "\n";
    std::vector<GroupingStats> workerStats(threads);
    std::vector<std::unique_ptr<ResponseBuffer>> buffers(threads);
    OrderedPipeline<Batch> pipeline(
        [&](Batch& batch) { return reader.Next(batch, kBatchBytes); },
        [&](unsigned worker, Batch& batch) {
            GroupingStats& stats = workerStats[worker];
            if (!buffers[worker]) buffers[worker] = std::make_unique<ResponseBuffer>(options.bufferBytes);
            ResponseBuffer& buffer = *buffers[worker];
            for (size_t i = 0; i < batch.Lines(); ++i) {
                const std::optional<std::string_view> response =
                    grouper->Process(batch.Line(i), buffer, options.maxResponse);
                if (!response) {
                    // Every line keeps its place in the output.
                    batch.output.append("{}").append(lineEnd);
                    stats.AddOversized(batch.Place(i));
                    if (rejects) Reject(batch, i, tooLong.c_str(), inputNames, lineEnd);
                    continue;
                }
                batch.output.append(*response).append(lineEnd);
                if (const char* reason = stats.Add(batch.Line(i), buffer.Data(), batch.Place(i)))
                    if (rejects) Reject(batch, i, reason, inputNames, lineEnd);
                buffer.GiveBack();
            }
        },
        [&](Batch& batch) {
            output.WriteBatch(batch.output);
            if (rejects) rejects->Write(batch.rejects);
        },
        [&](uint64_t records) { return InterruptedAccount(output, records, "records"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const GroupingStats stats =
        SummarizeRun(workerStats, options.quiet ? nullptr : stderr, seconds, inputNames, options.maxResponse);
    output.Commit();
    if (rejects) rejects->Commit();
    return stats.Oversized() > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace quorvane::host
