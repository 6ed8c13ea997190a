#include "quorvane/flatfile/csvgroup.h"

#include <tsl/hopscotch_set.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "quorvane/batch/groupingstats.h"
#include "quorvane/batch/outputfile.h"
#include "quorvane/batch/outputfolder.h"
#include "quorvane/batch/pipeline.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/platform.h"
#include "quorvane/core/plugin.h"
#include "quorvane/flatfile/csvinput.h"
#include "quorvane/flatfile/csvrows.h"
#include "quorvane/flatfile/flatresponse.h"

namespace quorvane::host {
namespace {

// The spells whose keys are kept to find a "SpellId" that comes back: enough for a national year of
// admitted care in a few tens of megabytes.
constexpr size_t kTrackedSpells = size_t{1} << 22;

enum File { kEpisodes, kSpells, kUnbundled, kErrors, kRejected, kSummary, kFiles };
constexpr const char* kFileNames[kFiles] = {"episodes.csv", "spells.csv",   "unbundled.csv",
                                            "errors.csv",   "rejected.csv", "summary.csv"};

struct GroupBatch : CsvBatch {
    FlatOutput output;
};

// What each worker keeps between batches.
struct Worker {
    Worker(const FlatColumns& columns, const GroupOptions& options)
        : reader(options.csvOptions), flattener(columns, options.csvOptions), buffer(options.bufferBytes) {}
    CsvRowReader reader;
    ResponseFlattener flattener;
    std::string request;
    ResponseBuffer buffer;
    GroupingStats stats;
    HrgTally hrgs;
};

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string Header(std::initializer_list<std::string_view> names, char delimiter) {
    std::string out;
    for (const std::string_view name : names) {
        if (!out.empty()) out += delimiter;
        out.append(name);
    }
    return out + '\n';
}

}  // namespace

int RunCsvGroup(const GroupOptions& options, const std::string& folder, unsigned threads) {
    const CsvOptions& csv = options.csvOptions;
    if (!options.outDir.empty() && !options.output.empty())
        throw HostError(exit_status::kUsage, "-o and --out-dir do not go together: --out-dir names every output");
    if (!options.rejects.empty())
        throw HostError(exit_status::kUsage,
                        "--rejects is for request lines: with --format csv, --out-dir writes rejected.csv");
    if (options.crlf)
        throw HostError(exit_status::kUsage, "--crlf is for request lines: the CSV outputs end their lines with LF");
    // A path made from UTF-8, as every name the host is given (Windows would read it in its own locale).
    const std::filesystem::path outDir = std::filesystem::u8path(options.outDir);
    std::vector<std::string> paths;
    if (options.outDir.empty()) {
        paths.push_back(options.output);
    } else {
        for (const char* name : kFileNames) paths.push_back((outDir / name).u8string());
        for (const std::string& path : paths)
            if (!options.force && std::filesystem::exists(path))
                throw HostError(exit_status::kUsage, path + " exists: give --force to replace it");
    }
    RequireDistinctFiles(options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs, paths);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    const std::unique_ptr<Grouper> grouper = OpenGrouper(plugin, folder, options.keyFile);
    const PluginSchema schema(grouper->Schema());
    RequireKnownMode(schema, csv.mode);
    CsvInput input(options.inputs, schema, csv);

    // The columns of the modes the inputs can hold, and the columns they leave unread.
    std::vector<const ModeSchema*> modes;
    std::vector<std::string> ignored;
    for (const ModeSchema& mode : schema.Modes())
        for (const CsvSource& source : input.Sources())
            if (source.layout->Mode(mode.name) != nullptr) {
                modes.push_back(&mode);
                break;
            }
    for (const CsvSource& source : input.Sources())
        for (const std::string& name : source.layout->Ignored())
            if (std::find(ignored.begin(), ignored.end(), name) == ignored.end()) ignored.push_back(name);
    const FlatColumns columns(modes, csv);

    // Taken back, when the run fails, after the files' temporaries are gone.
    const OutputFolder outputFolder(options.outDir);
    std::unique_ptr<OutputFile> files[kFiles];
    if (options.outDir.empty()) {
        files[kEpisodes] = std::make_unique<OutputFile>(options.output);
    } else {
        for (int file = 0; file < kFiles; ++file) {
            try {
                files[file] = std::make_unique<OutputFile>(paths[static_cast<size_t>(file)]);
            } catch (const HostError& failure) {
                // The folder is there: a file that cannot be made in it is a failure of the run.
                throw HostError(exit_status::kFailure, failure.what());
            }
        }
    }
    const char delimiter = csv.delimiter;
    files[kEpisodes]->Write(columns.EpisodesHeader());
    if (files[kSpells]) {
        files[kSpells]->Write(columns.SpellsHeader());
        files[kUnbundled]->Write(Header({"Line", "SpellId", "Id", "Level", "HRG"}, delimiter));
        files[kErrors]->Write(Header({"Line", "SpellId", "Id", "Field", "Message", "Value", "Index"}, delimiter));
        files[kRejected]->Write(Header({"Line", "Reason", "Text"}, delimiter));
    }

    const bool rowsOnTerminal = options.outDir.empty() && options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !rowsOnTerminal, input.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned i = 0; i < threads; ++i) workers.push_back(std::make_unique<Worker>(columns, options));
    CsvCounts counts;
    tsl::hopscotch_set<uint64_t> spellKeys;
    uint64_t repeats = 0;

    OrderedPipeline<GroupBatch> pipeline(
        [&](GroupBatch& batch) { return batch.ReadFrom(input); },
        [&](unsigned index, GroupBatch& batch) {
            Worker& worker = *workers[index];
            // Room for the rows in one go: they take about as many bytes as the text they come from.
            batch.output.episodes.reserve(batch.input.text.size());
            batch.output.spells.reserve(batch.input.text.size() / 2);
            batch.output.errors.reserve(batch.input.text.size());
            worker.reader.Read(batch.input, batch.rejected, batch.counts);
            const CsvLayout& layout = *batch.input.source->layout;
            const CsvRows& rows = worker.reader.Rows();
            for (const SpellRows& spell : worker.reader.SpellList().spells) {
                BuildRequest(rows, layout, spell, csv, worker.request);
                const LinePlace place{batch.input.source->index, rows.Line(spell.first)};
                if (!grouper->Process(worker.request.c_str(), worker.buffer, options.maxResponse)) {
                    // Its rows are written all the same, with no outputs.
                    worker.flattener.Add(nullptr, rows, layout, spell, batch.output, worker.hrgs);
                    worker.stats.AddOversized(place);
                    continue;
                }
                worker.flattener.Add(worker.buffer.Data(), rows, layout, spell, batch.output, worker.hrgs);
                worker.stats.Add(spell.mode->mode->name, worker.flattener.Scanned(), place);
                worker.buffer.GiveBack();
            }
        },
        [&](GroupBatch& batch) {
            files[kEpisodes]->WriteBatch(batch.output.episodes);
            if (files[kSpells]) {
                files[kSpells]->Write(batch.output.spells);
                files[kUnbundled]->Write(batch.output.unbundled);
                files[kErrors]->Write(batch.output.errors);
                files[kRejected]->Write(batch.rejected);
            }
            counts.Add(batch.counts);
            for (const uint64_t key : batch.counts.spellKeys) {
                if (spellKeys.count(key) != 0)
                    ++repeats;
                else if (spellKeys.size() < kTrackedSpells)
                    spellKeys.insert(key);
            }
        },
        [&](uint64_t rows) { return InterruptedAccount(*files[kEpisodes], rows, "rows"); });
    pipeline.Run(threads, progress);
    progress.Finish();
    if (counts.episodes + counts.rejected == 0) throw HostError(exit_status::kUsage, "the input holds no rows");

    GroupingStats stats;
    HrgTally hrgs;
    for (const auto& worker : workers) {
        stats.Merge(worker->stats);
        hrgs.Merge(worker->hrgs);
    }
    if (files[kSummary]) files[kSummary]->Write(hrgs.Csv(delimiter));
    for (const auto& file : files)
        if (file) file->Commit();

    if (!options.quiet) {
        std::vector<std::string> inputNames;
        for (const CsvSource& source : input.Sources()) inputNames.push_back(source.name);
        stats.Print(stderr, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), inputNames,
                    options.maxResponse);
        counts.PrintRows(stderr);
        if (!counts.rejectedLines.empty())
            std::fprintf(stderr, "  rejected rows on lines %s%s\n", counts.RejectedLines().c_str(),
                         files[kRejected] ? " (all in rejected.csv)" : " (--out-dir writes them all to rejected.csv)");
        if (repeats > 0)
            std::fprintf(stderr, "  %llu spells repeat a \"SpellId\" of an earlier spell%s\n",
                         static_cast<unsigned long long>(repeats),
                         spellKeys.size() == kTrackedSpells
                             ? (" (looked for among the first " + std::to_string(kTrackedSpells) + " spells)").c_str()
                             : "");
        if (!ignored.empty()) std::fprintf(stderr, "  ignored columns: %s\n", Joined(ignored).c_str());
    }
    return stats.Oversized() > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace quorvane::host
