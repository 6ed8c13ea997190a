#pragma once
// cpp-httplib's server with every connection held to limits of size and time, so that no client can
// take more than its share of memory, or a worker for long: the library reads a request's line and
// headers, and a chunked body, without bound, and waits on a client that trickles.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace quorvane::host {

class WorkerPool;

struct ConnectionLimits {
    size_t headBytes = 64 * 1024;  // the request line and headers
    size_t bodyBytes = 0;          // a body as sent, chunk framing included
    std::chrono::seconds idle{5};  // any one wait for the client
    std::chrono::seconds head{10};
    std::chrono::seconds body{60};
    std::chrono::seconds response{60};
    std::chrono::seconds keepAlive{5};
    size_t requestsPerConnection = 100;
};

// Why reading the request stopped short; kNone while it goes well.
enum class ReadFault { kNone, kTimedOut, kHeadTooLarge, kBodyTooLarge };

// The request being served on this thread, for the handlers.
class ServedRequest {
public:
    virtual ~ServedRequest() = default;
    // The connection closes once the response is written: for a request whose body was left unread.
    virtual void CloseAfterResponse() = 0;
    virtual ReadFault Fault() const = 0;
    // The request of the calling thread; only valid inside a handler of a GuardedServer.
    static ServedRequest& Current();
};

class GuardedServer : public httplib::Server {
public:
    // Starts `threads` workers at once, so that a count the system cannot give fails here, before any
    // address is bound; throws HostError then.
    GuardedServer(const ConnectionLimits& limits, unsigned threads);
    ~GuardedServer() override;

    // Stops accepting; `listen_after_bind` returns once every request already arrived is answered
    // whole (the library's `stop` would cut short a response being streamed). Safe from any thread.
    void Stop();

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    bool Stopping() const;
    // Waits for the next request of a kept-alive connection, no longer once the server stops.
    bool WaitForRequest(socket_t sock) const;

    const ConnectionLimits limits_;
    std::unique_ptr<WorkerPool> pool_;
    std::atomic<bool> stopping_{false};
};

}  // namespace quorvane::host
