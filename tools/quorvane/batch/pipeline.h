#pragma once
// The batch pipeline every command that groups or converts runs on: every worker reads the next batch
// itself, processes it, and writes whatever is next in input order, so only the workers need a core.
// At most four batches per worker exist between being read and being written, whatever order the
// workers finish in, so that one worker held up by the scheduler does not stall the rest; memory
// stays bounded by the batches.
//
// A Batch has `uint64_t sequence`, `uint64_t inputBytes` and `size_t Records() const`.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "quorvane/batch/progress.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"

namespace quorvane::host {

template <class Batch>
class OrderedPipeline {
public:
    // Fills the next batch; false at the end. Called by one worker at a time, in input order.
    using Read = std::function<bool(Batch&)>;
    // Processes a batch on worker `worker` (0 up to the workers started); workers run at once.
    using Work = std::function<void(unsigned worker, Batch&)>;
    // Writes a processed batch. Called by one worker at a time, in input order.
    using Write = std::function<void(Batch&)>;
    // What an interruption reports, given the records written by then.
    using Account = std::function<std::string(uint64_t records)>;

    OrderedPipeline(Read read, Work work, Write write, Account account)
        : read_(std::move(read)), work_(std::move(work)), write_(std::move(write)), account_(std::move(account)) {}

    // Runs to the end of the input on up to `threads` workers; a thread that cannot be started leaves
    // the run to those that could. Rethrows the first failure of any worker; on an interruption,
    // clears the progress line and stops the process as `interruption::Stop` does.
    void Run(unsigned threads, Progress& progress) {
        std::vector<std::thread> workers;
        std::string whyNot;
        {
            // The workers wait until it is known how many could be started.
            std::unique_lock<std::mutex> lock(mutex_);
            for (unsigned i = 0; i < threads; ++i) {
                try {
                    workers.emplace_back([this, i] { Loop(i); });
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
    }

private:
    // Waits for a write under way, so that the account is exact, unless the output is stuck (a pipe
    // no one reads); then the count is of what had been written when it got stuck.
    [[noreturn]] void Interrupted(Progress& progress) {
        progress.Finish();
        std::unique_lock<std::timed_mutex> writing(outputMutex_, std::defer_lock);
        writing.try_lock_for(std::chrono::seconds(2));
        interruption::Stop(account_(recordsOut_.load()));
    }

    void Fail(std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        changed_.notify_all();
    }

    void Loop(unsigned worker) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return started_; });
        }
        try {
            while (std::unique_ptr<Batch> batch = Next()) {
                work_(worker, *batch);
                Finish(std::move(batch));
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    // The next batch of the input, once there is room for it; null at the end or after a failure.
    std::unique_ptr<Batch> Next() {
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
                read = read_(*batch);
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

    // Files a processed batch; when it is the next due and no one is writing, writes it and every
    // batch after it that is done by then.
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
                    write_(*next);
                    recordsOut_ += next->Records();
                }
                lock.lock();
                ++nextWrite_;
                --inFlight_;
                recordsWritten_ += next->Records();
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

    const Read read_;
    const Work work_;
    const Write write_;
    const Account account_;

    std::mutex readMutex_;  // the reader, and what it has numbered
    bool inputEnded_ = false;
    uint64_t nextRead_ = 0;

    std::timed_mutex outputMutex_;  // a batch being written, and its count below
    std::atomic<uint64_t> recordsOut_{0};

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
};

}  // namespace quorvane::host
