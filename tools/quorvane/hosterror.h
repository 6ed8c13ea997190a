#pragma once
// A failure the host reports in one message and an exit status.

#include <stdexcept>
#include <string>

namespace quorvane::host {

namespace exit_status {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
inline constexpr int kData = 3;
// The run completed, but some lines had a response longer than the run takes.
inline constexpr int kResponseTooLong = 4;
}  // namespace exit_status

class HostError : public std::runtime_error {
public:
    HostError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

}  // namespace quorvane::host
