#pragma once
// The grouping service's routes: the page, the schema, the health report, grouping and its explanation,
// and every refusal (404, 405, 403, 415, 411, 413, 400, 408, 431), each answered with a JSON error that
// says why.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/core/plugin.h"
#include "quorvane/serve/guardedserver.h"

namespace quorvane::host {

struct ApiSettings {
    std::string dataName;     // the data folder's own name, for /health
    size_t maxBody = 0;       // bytes
    std::string allowOrigin;  // the one other origin allowed to call; empty for none
};

// What the service has answered, for its report; counted from many threads.
class ServiceCounts {
public:
    void Answered(int status);
    // A request text the plug-in answered; `request` false when it answered the empty object.
    void Record(bool request) { ++(request ? records_ : notRequests_); }
    uint64_t Records() const { return records_; }
    uint64_t NotRequests() const { return notRequests_; }
    uint64_t Requests() const;
    // "200: 12, 404: 1", in order of status.
    std::string ByStatus() const;

private:
    static constexpr int kFirst = 100;
    std::array<std::atomic<uint64_t>, 500> statuses_{};
    std::atomic<uint64_t> records_{0};
    std::atomic<uint64_t> notRequests_{0};
};

class HttpApi {
public:
    // The grouper, the counts and this object outlive the server. The handlers call the grouper from
    // many threads at once, as its contract allows once it is open.
    HttpApi(const Grouper& grouper, ApiSettings settings, ServiceCounts& counts);

    void Install(GuardedServer& server) const;

private:
    const Grouper& grouper_;
    const ApiSettings settings_;
    ServiceCounts& counts_;
    const std::string schema_;
    const std::string health_;
};

}  // namespace quorvane::host
