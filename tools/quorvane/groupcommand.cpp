#include "quorvane/groupcommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "quorvane/datafolder.h"
#include "quorvane/groupingstats.h"
#include "quorvane/hosterror.h"
#include "quorvane/inputreader.h"
#include "quorvane/interruption.h"
#include "quorvane/outputfile.h"
#include "quorvane/platform.h"
#include "quorvane/plugin.h"
#include "quorvane/progress.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;

// Every worker reads the next batch itself, groups it, and writes whatever is next in input order, so
// only the workers need a core. At most `maxInFlight` batches exist between being read and being
// written, whatever order the workers finish in: four per worker, so that one worker held up by the
// scheduler does not stall the rest.
class Pipeline {
public:
    Pipeline(const Grouper& grouper, InputReader& reader, OutputFile& output, OutputFile* rejects,
             const GroupOptions& options)
        : grouper_(grouper),
          reader_(reader),
          output_(output),
          rejects_(rejects),
          options_(options),
          lineEnd_(options.crlf ? "\r\n" : "\n") {
        for (uint32_t i = 0; i < reader.Paths().size(); ++i) inputNames_.push_back(reader.NameOf(i));
    }

    GroupingStats Run(unsigned threads, Progress& progress) {
        std::vector<std::thread> workers;
        std::string whyNot;
        {
            // The workers wait until it is known how many could be started.
            std::unique_lock<std::mutex> lock(mutex_);
            for (unsigned i = 0; i < threads; ++i) {
                try {
                    workers.emplace_back([this] { Work(); });
                } catch (const std::system_error& error) {
                    whyNot = error.what();
                    break;
                }
            }
            running_ = static_cast<unsigned>(workers.size());
            maxInFlight_ = 4 * workers.size() + 2;
            started_ = true;
        }
        changed_.notify_all();
        if (workers.empty()) throw HostError(exit_status::kFailure, "cannot start a worker thread: " + whyNot);
        if (workers.size() < threads)
            std::fprintf(stderr, "quorvane: only %zu of %u worker threads could be started (%s); going on with %zu\n",
                         workers.size(), threads, whyNot.c_str(), workers.size());
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (running_ > 0) {
                changed_.wait_for(lock, std::chrono::milliseconds(250));
                const uint64_t records = recordsWritten_, bytes = bytesWritten_;
                lock.unlock();
                if (interruption::Status() != 0) Interrupted(progress);
                progress.Update(records, bytes);
                lock.lock();
            }
        }
        for (std::thread& worker : workers) worker.join();
        if (interruption::Status() != 0) Interrupted(progress);
        if (failure_) std::rethrow_exception(failure_);
        return std::move(stats_);
    }

    const std::vector<std::string>& InputNames() const { return inputNames_; }

private:
    // Waits for a write under way, so that the account is exact, unless the output is stuck (a pipe
    // no one reads); then the count is of what had been written when it got stuck.
    [[noreturn]] void Interrupted(Progress& progress) {
        progress.Finish();
        std::unique_lock<std::timed_mutex> writing(outputMutex_, std::defer_lock);
        writing.try_lock_for(std::chrono::seconds(2));
        interruption::Stop(InterruptedAccount(output_, recordsOut_.load(), "records"));
    }

    void Fail(std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        changed_.notify_all();
    }

    void Reject(Batch& batch, size_t i, const char* reason) {
        if (rejects_ == nullptr) return;
        const LinePlace place = batch.Place(i);
        batch.rejects.append(inputNames_[place.input]).append("\t").append(std::to_string(place.line));
        batch.rejects.append("\t").append(reason).append("\t").append(batch.Line(i), batch.Length(i)).append(lineEnd_);
    }

    void Work() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return started_; });
        }
        GroupingStats stats;
        ResponseBuffer buffer(options_.bufferBytes);
        const std::string tooLong =
            "response longer than --max-response (" + std::to_string(options_.maxResponse) + " bytes)";
        try {
            while (std::unique_ptr<Batch> batch = Read()) {
                for (size_t i = 0; i < batch->Lines(); ++i) {
                    const std::optional<std::string_view> response =
                        grouper_.Process(batch->Line(i), buffer, options_.maxResponse);
                    if (!response) {
                        // Every line keeps its place in the output.
                        batch->output.append("{}").append(lineEnd_);
                        stats.AddOversized(batch->Place(i));
                        Reject(*batch, i, tooLong.c_str());
                        continue;
                    }
                    batch->output.append(*response).append(lineEnd_);
                    if (const char* reason = stats.Add(batch->Line(i), buffer.Data(), batch->Place(i)))
                        Reject(*batch, i, reason);
                    buffer.GiveBack();
                }
                Finish(std::move(batch));
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        stats_.Merge(stats);
        --running_;
        changed_.notify_all();
    }

    // The next batch of the input, once there is room for it; null at the end or after a failure.
    std::unique_ptr<Batch> Read() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return inFlight_ < maxInFlight_ || failure_ || inputDone_; });
            if (failure_ || inputDone_) return nullptr;
            ++inFlight_;
        }
        auto batch = std::make_unique<Batch>();
        bool read = false;
        {
            // Batches are numbered in the order they are read.
            std::lock_guard<std::mutex> readLock(readMutex_);
            if (!inputEnded_) {
                read = reader_.Next(*batch, kBatchBytes);
                inputEnded_ = !read;
                if (read) batch->sequence = nextRead_++;
            }
        }
        if (read) return batch;
        std::lock_guard<std::mutex> lock(mutex_);
        --inFlight_;
        inputDone_ = true;
        changed_.notify_all();
        return nullptr;
    }

    // Files a grouped batch; when it is the next due and no one is writing, writes it and every batch
    // after it that is done by then.
    void Finish(std::unique_ptr<Batch> batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.emplace(batch->sequence, std::move(batch));
        if (writing_) return;  // the worker writing takes this one when its turn comes
        writing_ = true;
        try {
            for (auto it = done_.find(nextWrite_); it != done_.end() && !failure_; it = done_.find(nextWrite_)) {
                const std::unique_ptr<Batch> next = std::move(it->second);
                done_.erase(it);
                lock.unlock();
                {
                    std::lock_guard<std::timed_mutex> writing(outputMutex_);
                    output_.Write(next->output);
                    // What an interruption reports as written is then there.
                    if (output_.InPlace()) output_.Flush();
                    if (rejects_ != nullptr) rejects_->Write(next->rejects);
                    recordsOut_ += next->Lines();
                }
                lock.lock();
                ++nextWrite_;
                --inFlight_;
                recordsWritten_ += next->Lines();
                bytesWritten_ += next->inputBytes;
                changed_.notify_all();
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            writing_ = false;
            throw;
        }
        writing_ = false;
    }

    const Grouper& grouper_;
    InputReader& reader_;
    OutputFile& output_;
    OutputFile* rejects_;
    const GroupOptions& options_;
    const char* lineEnd_;
    std::vector<std::string> inputNames_;

    std::timed_mutex outputMutex_;  // a batch being written, and its count below
    std::atomic<uint64_t> recordsOut_{0};

    std::mutex readMutex_;  // the reader, and what it has numbered
    bool inputEnded_ = false;
    uint64_t nextRead_ = 0;

    std::mutex mutex_;  // everything below
    std::condition_variable changed_;
    bool started_ = false;
    size_t maxInFlight_ = 0;
    std::map<uint64_t, std::unique_ptr<Batch>> done_;
    uint64_t nextWrite_ = 0;
    bool writing_ = false;
    size_t inFlight_ = 0;
    bool inputDone_ = false;
    unsigned running_ = 0;
    uint64_t recordsWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    std::exception_ptr failure_;
    GroupingStats stats_;
};

}  // namespace

int RunGroup(const GroupOptions& options) {
    interruption::Watch();
    const std::string folder = ResolveDataFolder(options.dataFolder);
    InputReader reader(options.inputs);
    std::vector<std::string> outputs = {options.output};
    if (!options.rejects.empty()) outputs.push_back(options.rejects);
    RequireDistinctFiles(reader.Paths(), outputs);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    const std::unique_ptr<Grouper> grouper = OpenGrouper(plugin, folder, options.keyFile);
    OutputFile output(options.output);
    std::unique_ptr<OutputFile> rejects;
    if (!options.rejects.empty()) rejects = std::make_unique<OutputFile>(options.rejects);

    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    // Responses shown on the terminal would run into the progress line, and show progress themselves.
    const bool responsesOnTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !responsesOnTerminal, reader.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    Pipeline pipeline(*grouper, reader, output, rejects.get(), options);
    const GroupingStats stats = pipeline.Run(threads, progress);
    progress.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (stats.Records() == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    if (!options.quiet) stats.Print(stderr, seconds, pipeline.InputNames(), options.maxResponse);
    if (stats.Requests() == 0 && stats.Oversized() == 0)
        throw HostError(exit_status::kUsage,
                        "no line of the input is a grouping request (not JSON, or no \"Group\"); first: " +
                            stats.FirstNotRequests(pipeline.InputNames()));
    output.Commit();
    if (rejects) rejects->Commit();
    return stats.Oversized() > 0 ? exit_status::kResponseTooLong : exit_status::kSuccess;
}

}  // namespace quorvane::host
