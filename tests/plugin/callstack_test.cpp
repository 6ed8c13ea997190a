// Hosts group on pool threads, whose stacks may be small: a call stays within 32 KB of its caller's
// stack whatever the request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/preparedprocessor.h"
#include "support/sampledata.h"
#include "support/sanitizers.h"
#include "support/stackdepth.h"

#if !defined(_WIN32)

namespace quorvane {
namespace {

// A sanitizer's frames are larger and hold what a plain build keeps in registers.
#if defined(QUORVANE_SANITIZED)
constexpr size_t kScale = 4;
#else
constexpr size_t kScale = 1;
#endif
constexpr size_t kThreadStack = 64 * 1024 * kScale;
constexpr size_t kMostStack = 32 * 1024 * kScale;

std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(CallStack, ProcessTakesAtMost32KilobytesOnAThreadOf64) {
    Processor& processor = testing::PreparedProcessor();
    std::vector<std::string> requests = testing::SampleRequests();
    // Nesting on both sides of where the iterative parser takes over, and far past it.
    for (size_t depth : {size_t{20}, size_t{27}, size_t{28}, size_t{250}, size_t{100000}})
        requests.push_back(R"({"Group":"APC","Spell":{"Deep":)" + Nested(depth) + R"(,"Episodes":[{"Id":"1"}]}})");
    requests.push_back(R"({"Group":"APC","Spell":{"Deep":)" + std::string(250, '{') + "}}");
    std::string episodes;
    for (int i = 0; i < 300; ++i)
        episodes += std::string(i == 0 ? "" : ",") + R"({"Id":")" + std::to_string(i) +
                    R"(","Age":"40","SEX":"1","Diagnosis":["I210","A01"],"Procedure":["S062"],"EpiDur":"1"})";
    requests.push_back(R"({"Group":"APC","Spell":{"Id":"s","Episodes":[)" + episodes + "]}}");
    requests.push_back(R"({"Group":"NRD","Spell":{"Id":")" + std::string(100000, 'x') + R"(","Episodes":[{}]}})");

    for (const std::string& request : requests) {
        const std::string expected = testing::Group(processor, request);
        std::vector<char> buffer(expected.size() + 256);
        const size_t used = testing::StackUsedOnThread(
            kThreadStack, [&] { processor.Process(0, request.c_str(), buffer.data(), buffer.size()); });
        EXPECT_LE(used, kMostStack) << request.substr(0, 80);
        EXPECT_EQ(std::string(buffer.data()), expected) << request.substr(0, 80);
    }
}

}  // namespace
}  // namespace quorvane

#endif
