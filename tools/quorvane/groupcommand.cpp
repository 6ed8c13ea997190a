#include "quorvane/groupcommand.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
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

// Every worker reads the next batch itself, groups it, and writes whatever is next in input order, so
// only the workers need a core. At most `maxInFlight` batches exist between being read and being
// written, whatever order the workers finish in: four per worker, so that one worker held up by the
// scheduler does not stall the rest.
class Pipeline {
public:
    Pipeline(const Plugin& plugin, InputReader& reader, Output& output, unsigned threads, size_t bufferBytes)
        : plugin_(plugin), reader_(reader), output_(output), threads_(threads), bufferBytes_(bufferBytes),
          maxInFlight_(4 * static_cast<size_t>(threads) + 2) {}

    GroupingStats Run(Progress& progress) {
        std::vector<std::thread> workers;
        running_ = threads_;
        for (unsigned i = 0; i < threads_; ++i) workers.emplace_back([this] { Work(); });
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (running_ > 0) {
                changed_.wait_for(lock, std::chrono::milliseconds(250));
                const uint64_t records = recordsWritten_, bytes = bytesWritten_;
                lock.unlock();
                progress.Update(records, bytes);
                lock.lock();
            }
        }
        for (std::thread& worker : workers) worker.join();
        if (failure_) std::rethrow_exception(failure_);
        output_.Close();
        return std::move(stats_);
    }

private:
    void Fail(std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        changed_.notify_all();
    }

    void Work() {
        GroupingStats stats;
        std::vector<char> buffer(std::max<size_t>(bufferBytes_, kMinimumBuffer));
        try {
            while (std::unique_ptr<Batch> batch = Read()) {
                for (size_t i = 0; i < batch->Lines(); ++i) {
                    const std::string_view response = plugin_.Process(batch->Line(i), buffer);
                    batch->output.append(response);
                    batch->output += '\n';
                    stats.Add(batch->Line(i), buffer.data());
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
        for (auto it = done_.find(nextWrite_); it != done_.end() && !failure_; it = done_.find(nextWrite_)) {
            const std::unique_ptr<Batch> next = std::move(it->second);
            done_.erase(it);
            lock.unlock();
            output_.Write(next->output);
            lock.lock();
            ++nextWrite_;
            --inFlight_;
            recordsWritten_ += next->Lines();
            bytesWritten_ += next->inputBytes;
            changed_.notify_all();
        }
        writing_ = false;
    }

    const Plugin& plugin_;
    InputReader& reader_;
    Output& output_;
    const unsigned threads_;
    const size_t bufferBytes_;
    const size_t maxInFlight_;

    std::mutex readMutex_;  // the reader, and what it has numbered
    bool inputEnded_ = false;
    uint64_t nextRead_ = 0;

    std::mutex mutex_;  // everything below
    std::condition_variable changed_;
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
