// After one Prepare, many threads group at once and get exactly the one-thread responses.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/preparedprocessor.h"
#include "support/sampledata.h"

namespace quorvane {
namespace {

// Grouping and explaining run side by side, each round of a thread taking the other way.
TEST(Concurrency, SixteenThreadsGetTheOneThreadResponsesByteForByte) {
    Processor& processor = testing::PreparedProcessor();
    const std::vector<std::string>& requests = testing::SampleRequests();
    ASSERT_FALSE(requests.empty());
    std::vector<std::string> expected;
    std::vector<std::string> explained;
    for (const std::string& request : requests) {
        expected.push_back(testing::Group(processor, request));
        explained.push_back(testing::Explain(processor, request));
    }

    constexpr int kThreads = 16;
    constexpr int kRounds = 20;
    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round)
                for (size_t i = 0; i < requests.size(); ++i) {
                    // Each thread walks the mix from its own starting point, so modes overlap.
                    const size_t k = (i + static_cast<size_t>(t) * 7) % requests.size();
                    if ((round + t) % 2 == 0 ? testing::Group(processor, requests[k]) != expected[k]
                                             : testing::Explain(processor, requests[k]) != explained[k])
                        ++mismatches;
                }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace quorvane
