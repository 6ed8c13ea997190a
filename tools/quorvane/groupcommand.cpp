#include "quorvane/groupcommand.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "quorvane/datafolder.h"
#include "quorvane/groupingstats.h"
#include "quorvane/hosterror.h"
#include "quorvane/inputreader.h"
#include "quorvane/platform.h"
#include "quorvane/plugin.h"
#include "quorvane/progress.h"

namespace quorvane::host {
namespace {

constexpr size_t kBatchBytes = 256 * 1024;

// Where the responses go; a failed write is reported once, at the point it is noticed.
class Output {
public:
    explicit Output(const std::string& path) : path_(path.empty() ? "standard output" : path) {
        file_ = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) throw HostError(exit_status::kUsage, "cannot write " + path + ": " + std::strerror(errno));
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~Output() {
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
    }
    void Close() {
        const bool ok = file_ == stdout ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
        file_ = file_ == stdout ? stdout : nullptr;
        if (!ok) Fail();
    }

private:
    [[noreturn]] void Fail() {
        throw HostError(exit_status::kFailure, "writing " + path_ + " failed: " + std::strerror(errno));
    }

    std::string path_;
    std::FILE* file_ = nullptr;
};

// Reader, workers and writer share bounded room: at most `maxInFlight` batches exist between being
// read and being written, whatever order the workers finish in. Four per worker: with a worker on
// every core, one held up by the scheduler would otherwise stall the writer and then everyone.
class Pipeline {
public:
    Pipeline(const Plugin& plugin, InputReader& reader, Output& output, unsigned threads, size_t bufferBytes)
        : plugin_(plugin), reader_(reader), output_(output), threads_(threads), bufferBytes_(bufferBytes),
          maxInFlight_(4 * static_cast<size_t>(threads) + 2) {}

    GroupingStats Run(Progress& progress) {
        std::vector<std::thread> workers;
        std::thread readerThread([this] { ReadAll(); });
        for (unsigned i = 0; i < threads_; ++i) workers.emplace_back([this] { Work(); });
        try {
            WriteAll(progress);
        } catch (...) {
            Fail(std::current_exception());
        }
        readerThread.join();
        for (std::thread& worker : workers) worker.join();
        if (failure_) std::rethrow_exception(failure_);
        return std::move(stats_);
    }

private:
    void Fail(std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        changed_.notify_all();
    }

    void ReadAll() {
        uint64_t sequence = 0;
        try {
            for (;; ++sequence) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [this] { return inFlight_ < maxInFlight_ || failure_; });
                    if (failure_) break;
                }
                auto batch = std::make_unique<Batch>();
                if (!reader_.Next(*batch, kBatchBytes)) break;
                batch->sequence = sequence;
                std::lock_guard<std::mutex> lock(mutex_);
                ++inFlight_;
                work_.push_back(std::move(batch));
                changed_.notify_all();
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        batchesRead_ = sequence;
        readingDone_ = true;
        changed_.notify_all();
    }

    void Work() {
        GroupingStats stats;
        std::vector<char> buffer(std::max<size_t>(bufferBytes_, kMinimumBuffer));
        try {
            for (;;) {
                std::unique_ptr<Batch> batch;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [this] { return !work_.empty() || readingDone_ || failure_; });
                    if (failure_ || work_.empty()) break;
                    batch = std::move(work_.front());
                    work_.pop_front();
                }
                for (size_t i = 0; i < batch->Lines(); ++i) {
                    const std::string_view response = plugin_.Process(batch->Line(i), buffer);
                    batch->output.append(response);
                    batch->output += '\n';
                    stats.Add(batch->Line(i), buffer.data());
                }
                std::lock_guard<std::mutex> lock(mutex_);
                done_.emplace(batch->sequence, std::move(batch));
                changed_.notify_all();
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        stats_.Merge(stats);
    }

    void WriteAll(Progress& progress) {
        uint64_t next = 0;
        uint64_t records = 0;
        uint64_t bytes = 0;
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait_for(lock, std::chrono::milliseconds(250), [&] {
                    return done_.count(next) != 0 || (readingDone_ && next == batchesRead_) || failure_;
                });
                if (failure_) return;
                auto it = done_.find(next);
                if (it != done_.end()) {
                    batch = std::move(it->second);
                    done_.erase(it);
                } else if (readingDone_ && next == batchesRead_) {
                    break;
                }
            }
            if (batch) {
                output_.Write(batch->output);
                records += batch->Lines();
                bytes += batch->inputBytes;
                ++next;
                std::lock_guard<std::mutex> lock(mutex_);
                --inFlight_;
                changed_.notify_all();
            }
            progress.Update(records, bytes);
        }
        output_.Close();
    }

    const Plugin& plugin_;
    InputReader& reader_;
    Output& output_;
    const unsigned threads_;
    const size_t bufferBytes_;
    const size_t maxInFlight_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> work_;
    std::map<uint64_t, std::unique_ptr<Batch>> done_;
    size_t inFlight_ = 0;
    bool readingDone_ = false;
    uint64_t batchesRead_ = 0;
    std::exception_ptr failure_;
    GroupingStats stats_;
};

}  // namespace

int RunGroup(const GroupOptions& options) {
    const std::string folder = ResolveDataFolder(options.dataFolder);
    InputReader reader(options.inputs);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    PreparePlugin(plugin, folder);
    Output output(options.output);

    const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    // Responses shown on the terminal would run into the progress line, and show progress themselves.
    const bool responsesOnTerminal = options.output.empty() && IsTerminal(stdout);
    Progress progress(!options.quiet && IsTerminal(stderr) && !responsesOnTerminal, reader.TotalBytes());
    const auto start = std::chrono::steady_clock::now();
    Pipeline pipeline(plugin, reader, output, threads, options.bufferBytes);
    const GroupingStats stats = pipeline.Run(progress);
    progress.Finish();
    if (stats.Records() == 0) throw HostError(exit_status::kUsage, "the input holds no requests");
    stats.Print(stderr, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
