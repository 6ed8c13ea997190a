#include "quorvane/serve/guardedserver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "quorvane/core/hosterror.h"
#include "quorvane/serve/sockets.h"

namespace quorvane::host {
namespace {

using Clock = std::chrono::steady_clock;

// After a response that leaves a body unread, the client is given this long to see the response
// before the connection closes: closing with unread data resets it, and the reset can overtake it.
constexpr std::chrono::seconds kLinger{1};
// How often a kept-alive connection looks whether the server is stopping.
constexpr std::chrono::milliseconds kStopCheck{100};

enum class Wait { kReady, kTimedOut, kFailed };
constexpr bool kToRead = false;
constexpr bool kToWrite = true;

// Waits until `sock` is ready for `events` or `deadline` passes.
Wait WaitFor(socket_t sock, bool forWriting, Clock::time_point deadline) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return Wait::kTimedOut;
        // Rounded up, so that a wait that ends without an event ends past the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int ready = sockets::Wait(sock, forWriting, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready > 0) return Wait::kReady;
        if (ready < 0) return Wait::kFailed;
    }
}

bool Ready(socket_t sock, bool forWriting, Clock::time_point deadline) {
    return WaitFor(sock, forWriting, deadline) == Wait::kReady;
}

// A connection's socket and what has been read from it but not yet taken: a client may send its
// next request before the answer to the last one.
class Connection {
public:
    explicit Connection(socket_t sock) : sock_(sock) {}

    socket_t Socket() const { return sock_; }
    bool HasBuffered() const { return next_ < end_; }
    const char* Buffered() const { return buffer_ + next_; }
    size_t BufferedSize() const { return end_ - next_; }
    void Take(size_t n) { next_ += n; }

    enum class Filled { kData, kEnd, kTimedOut, kFailed };
    Filled Fill(Clock::time_point deadline) {
        switch (WaitFor(sock_, kToRead, deadline)) {
            case Wait::kReady:
                break;
            case Wait::kTimedOut:
                return Filled::kTimedOut;
            case Wait::kFailed:
                return Filled::kFailed;
        }
        const ssize_t got = sockets::Receive(sock_, buffer_, sizeof buffer_);
        if (got < 0) return Filled::kFailed;
        if (got == 0) return Filled::kEnd;
        next_ = 0;
        end_ = static_cast<size_t>(got);
        return Filled::kData;
    }

    void Close(bool linger) {
        if (linger) {
            sockets::ShutdownSending(sock_);
            const Clock::time_point until = Clock::now() + kLinger;
            while (Fill(until) == Filled::kData) {
            }
        }
        sockets::Close(sock_);
    }

private:
    socket_t sock_;
    char buffer_[16 * 1024];
    size_t next_ = 0;
    size_t end_ = 0;
};

void Address(socket_t sock, bool remote, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((remote ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One request's view of its connection: its head is counted and timed until the blank line that
// ends it, then its body, then its response.
class GuardedStream final : public httplib::Stream, public ServedRequest {
public:
    GuardedStream(Connection& connection, const ConnectionLimits& limits)
        : connection_(connection), limits_(limits), deadline_(Clock::now() + limits.head) {}

    void CloseAfterResponse() override { closeAfter_ = true; }
    ReadFault Fault() const override { return fault_; }
    bool LeavesUnread() const { return closeAfter_ || fault_ != ReadFault::kNone; }

    bool is_readable() const override {
        return connection_.HasBuffered() || Ready(connection_.Socket(), kToRead, ReadDeadline());
    }
    bool is_writable() const override { return Ready(connection_.Socket(), kToWrite, WriteDeadline()); }

    ssize_t read(char* ptr, size_t size) override {
        if (fault_ != ReadFault::kNone) return -1;
        if (!connection_.HasBuffered()) {
            switch (connection_.Fill(ReadDeadline())) {
                case Connection::Filled::kData:
                    break;
                case Connection::Filled::kEnd:
                    return 0;
                case Connection::Filled::kTimedOut:
                    fault_ = ReadFault::kTimedOut;
                    return -1;
                case Connection::Filled::kFailed:
                    return -1;
            }
        }
        size_t n = std::min(size, connection_.BufferedSize());
        if (inHead_) {
            n = ScanHead(connection_.Buffered(), n);
        } else {
            bodyRead_ += n;
            if (bodyRead_ > limits_.bodyBytes) fault_ = ReadFault::kBodyTooLarge;
        }
        if (fault_ != ReadFault::kNone) return -1;
        std::memcpy(ptr, connection_.Buffered(), n);
        connection_.Take(n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!writing_) {
            writing_ = true;
            deadline_ = Clock::now() + limits_.response;
        }
        if (!Ready(connection_.Socket(), kToWrite, WriteDeadline())) return -1;
        return sockets::Send(connection_.Socket(), ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(connection_.Socket(), true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(connection_.Socket(), false, ip, port);
    }
    socket_t socket() const override { return connection_.Socket(); }

private:
    // Takes bytes of the head up to and including the blank line that ends it.
    size_t ScanHead(const char* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (++headRead_ > limits_.headBytes) {
                fault_ = ReadFault::kHeadTooLarge;
                return 0;
            }
            const char c = bytes[i];
            // The states count how much of "\r\n\r\n" has just been seen.
            if (c == '\r') {
                crlf_ = crlf_ == 2 ? 3 : 1;
            } else if (c == '\n' && (crlf_ == 1 || crlf_ == 3)) {
                ++crlf_;
            } else {
                crlf_ = 0;
            }
            if (crlf_ == 4) {
                inHead_ = false;
                deadline_ = Clock::now() + limits_.body;
                return i + 1;
            }
        }
        return n;
    }

    Clock::time_point ReadDeadline() const { return std::min(Clock::now() + limits_.idle, deadline_); }
    Clock::time_point WriteDeadline() const {
        return writing_ ? std::min(Clock::now() + limits_.idle, deadline_) : Clock::now() + limits_.idle;
    }

    Connection& connection_;
    const ConnectionLimits& limits_;
    Clock::time_point deadline_;  // of the head, then of the body, then of the response
    bool inHead_ = true;
    bool writing_ = false;
    int crlf_ = 0;
    size_t headRead_ = 0;
    size_t bodyRead_ = 0;
    bool closeAfter_ = false;
    ReadFault fault_ = ReadFault::kNone;
};

thread_local GuardedStream* current = nullptr;

}  // namespace

ServedRequest& ServedRequest::Current() { return *current; }

// Runs the connections; what is queued when the server stops still runs, each connection deciding for
// itself how much of it to serve.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads) {
        try {
            for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error& error) {
            const size_t started = threads_.size();
            Shutdown();
            throw HostError(exit_status::kFailure, "cannot start " + std::to_string(threads) + " threads (" +
                                                       std::to_string(started) + " started): " + error.what());
        }
    }
    ~WorkerPool() { Shutdown(); }

    void Enqueue(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
    }

    void Shutdown() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
};

namespace {

// What the library's accept loop takes for its queue and deletes when it ends; the pool outlives it.
class PoolQueue final : public httplib::TaskQueue {
public:
    explicit PoolQueue(WorkerPool& pool) : pool_(pool) {}
    void enqueue(std::function<void()> task) override { pool_.Enqueue(std::move(task)); }
    void shutdown() override { pool_.Shutdown(); }

private:
    WorkerPool& pool_;
};

}  // namespace

GuardedServer::GuardedServer(const ConnectionLimits& limits, unsigned threads)
    : limits_(limits), pool_(std::make_unique<WorkerPool>(threads)) {
    new_task_queue = [this] { return new PoolQueue(*pool_); };
    set_socket_options(sockets::ListenAlone);
    set_keep_alive_max_count(limits.requestsPerConnection);
    set_keep_alive_timeout(limits.keepAlive.count());
    set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        if (!current->LeavesUnread()) return;
        response.headers.erase("Keep-Alive");
        response.set_header("Connection", "close");
    });
}

GuardedServer::~GuardedServer() = default;

void GuardedServer::Stop() {
    stopping_ = true;
    // The accept loop fails on the shut socket and ends; the socket's number stays, so responses being
    // streamed do not take the server for stopped and end early.
    sockets::StopListening(svr_sock_);
}

bool GuardedServer::Stopping() const { return stopping_; }

bool GuardedServer::WaitForRequest(socket_t sock) const {
    const Clock::time_point until = Clock::now() + limits_.keepAlive;
    // A request that has already arrived is served even when the server stops; an idle connection is not kept.
    for (;;) {
        if (Ready(sock, kToRead, std::min(until, Clock::now() + kStopCheck))) return true;
        if (Stopping() || Clock::now() >= until) return false;
    }
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    // The library writes a response's head and body apart; held back for the client's
    // acknowledgement, the body would wait a delayed ACK's tens of milliseconds.
    const int on = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    Connection connection(sock);
    bool linger = false;
    try {
        for (size_t served = 0; served < limits_.requestsPerConnection; ++served) {
            if (!connection.HasBuffered() && !WaitForRequest(sock)) break;
            GuardedStream stream(connection, limits_);
            const bool last = served + 1 == limits_.requestsPerConnection || Stopping();
            bool closed = false;
            current = &stream;
            const bool answered = process_request(stream, last, closed, nullptr);
            current = nullptr;
            linger = stream.LeavesUnread();
            if (!answered || closed || last || linger) break;
        }
    } catch (...) {
        // A response failing half-way cannot be answered any more; the connection goes, the server stays.
        current = nullptr;
        std::fprintf(stderr, "quorvane: a connection ended early: %s\n", FailureText(std::current_exception()).c_str());
    }
    connection.Close(linger);
    return true;
}

}  // namespace quorvane::host
