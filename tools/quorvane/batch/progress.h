#pragma once
// The one-line progress report on a terminal: records, rate, and when the input size is known,
// the share done and the time left.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvane::host {

class Progress {
public:
    Progress(bool enabled, std::optional<uint64_t> totalBytes);
    // Redraws at most a few times a second.
    void Update(uint64_t records, uint64_t bytesDone);
    // Clears the line so the summary starts on a clean one.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    void Draw(const char* text, size_t length);

    bool enabled_;
    std::optional<uint64_t> totalBytes_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_ = start_;  // a run shorter than one interval draws nothing
    bool drawn_ = false;
    size_t width_ = 0;  // of the line on the screen
};

}  // namespace quorvane::host
