#include "quorvane/batch/progress.h"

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
    char line[160];
    int length = std::snprintf(line, sizeof line, "%llu records, %.0f records/s",
                               static_cast<unsigned long long>(records), rate);
    if (totalBytes_ && *totalBytes_ > 0 && bytesDone > 0) {
        const double share = static_cast<double>(bytesDone) / static_cast<double>(*totalBytes_);
        const double left = seconds * (1 - share) / share;
        const long long leftSeconds = static_cast<long long>(left + 0.5);
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), ", %.1f%%, %lld:%02lld left",
                                share * 100, leftSeconds / 60, leftSeconds % 60);
    }
    Draw(line, static_cast<size_t>(length));
}

void Progress::Finish() {
    if (!drawn_) return;
    Draw("", 0);
    std::fputc('\r', stderr);
    std::fflush(stderr);
}

void Progress::Draw(const char* text, size_t length) {
    // Spaces over what is left of the longer line before: no escape codes, which a Windows console
    // shows as text unless asked not to.
    const int blank = width_ > length ? static_cast<int>(width_ - length) : 0;
    std::fprintf(stderr, "\r%s%*s", text, blank, "");
    width_ = length;
    std::fflush(stderr);
}

}  // namespace quorvane::host
