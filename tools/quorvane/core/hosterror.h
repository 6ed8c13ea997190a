#pragma once
// A failure the host reports in one message and an exit status.

#include <exception>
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

// What a caught failure says, for a message; any exception, not only a std::exception.
inline std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace quorvane::host
