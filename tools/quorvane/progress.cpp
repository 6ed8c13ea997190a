#include "quorvane/progress.h"

#include <cstdio>

namespace quorvane::host {

Progress::Progress(bool enabled, std::optional<uint64_t> totalBytes) : enabled_(enabled), totalBytes_(totalBytes) {}

void Progress::Update(uint64_t records, uint64_t bytesDone) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(250)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(records) / seconds : 0;
    std::fprintf(stderr, "\r\033[K%llu records, %.0f records/s", static_cast<unsigned long long>(records), rate);
    if (totalBytes_ && *totalBytes_ > 0 && bytesDone > 0) {
        const double share = static_cast<double>(bytesDone) / static_cast<double>(*totalBytes_);
        const double left = seconds * (1 - share) / share;
        const long long leftSeconds = static_cast<long long>(left + 0.5);
        std::fprintf(stderr, ", %.1f%%, %lld:%02lld left", share * 100, leftSeconds / 60, leftSeconds % 60);
    }
    std::fflush(stderr);
}

void Progress::Finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace quorvane::host
