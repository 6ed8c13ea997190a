// The caller's buffer is the only memory a response may touch, at every capacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/processor.h"
#include "support/guardedbuffer.h"
#include "support/preparedprocessor.h"
#include "support/sampledata.h"

namespace quorvane {
namespace {

using testing::GuardedBuffer;

// Writes `expected` (the full text) at `capacity` and checks the cut text, its NUL and the result.
void ExpectCut(const std::string& expected, size_t capacity, int32_t result, const char* buffer) {
    const size_t n = expected.size();
    if (capacity > n) {
        EXPECT_EQ(result, static_cast<int32_t>(n + 1)) << "capacity " << capacity;
        EXPECT_EQ(std::string(buffer, n), expected);
        EXPECT_EQ(buffer[n], '\0');
    } else {
        EXPECT_EQ(result, static_cast<int32_t>(n)) << "capacity " << capacity;
        EXPECT_EQ(std::string(buffer, capacity - 1), expected.substr(0, capacity - 1));
        EXPECT_EQ(buffer[capacity - 1], '\0');
    }
}

// A grouping answer and an explanation keep to the same terms.
struct Answer {
    const char* name;
    int32_t (*write)(Processor&, const char*, char*, uint64_t);
    std::string (*full)(Processor&, std::string_view);
};
const Answer kAnswers[] = {
    {"Process", [](Processor& p, const char* r, char* b, uint64_t c) { return p.Process(0, r, b, c); }, testing::Group},
    {"Explain", [](Processor& p, const char* r, char* b, uint64_t c) { return p.Explain(r, b, c); }, testing::Explain},
};

TEST(BufferContract, ResponsesStayInsideTheBufferAtEveryCapacityAroundTheirLength) {
    Processor& processor = testing::PreparedProcessor();
    // The sample requests, and what is no request at all.
    std::vector<std::string> requests = testing::SampleRequests();
    requests.push_back("not JSON");
    for (const Answer& answer : kAnswers) {
        for (const std::string& request : requests) {
            const std::string full = answer.full(processor, request);
            const size_t n = full.size();
            std::vector<size_t> capacities;
            for (size_t c = 256; c < 300; ++c) capacities.push_back(c);
            for (size_t c = n > 8 ? n - 8 : 0; c <= n + 8; ++c)
                if (c >= 256) capacities.push_back(c);
            for (size_t capacity : capacities) {
                GuardedBuffer buffer(capacity);
                const int32_t result = answer.write(processor, request.c_str(), buffer.data(), capacity);
                SCOPED_TRACE(answer.name);
                ExpectCut(full, capacity, result, buffer.data());
            }
        }
    }
}

TEST(BufferContract, CapacitiesBelowTheMinimumWriteNothing) {
    Processor& processor = testing::PreparedProcessor();
    const std::string& request = testing::SampleRequests().front();
    for (const Answer& answer : kAnswers) {
        SCOPED_TRACE(answer.name);
        for (size_t capacity = 0; capacity < 256; ++capacity) {
            GuardedBuffer buffer(capacity);
            if (capacity > 0) std::memset(buffer.data(), 'x', capacity);
            EXPECT_EQ(answer.write(processor, request.c_str(), buffer.data(), capacity), 0);
            EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + capacity, [](char c) { return c == 'x'; }));
        }
        EXPECT_EQ(answer.write(processor, request.c_str(), nullptr, 1 << 20), 0);
    }
}

TEST(BufferContract, SchemaStaysInsideTheBufferIncludingNullAndZeroCapacity) {
    Processor& processor = testing::PreparedProcessor();
    std::string full(1 << 20, '\0');
    const int32_t fitted = processor.GetSchema(full.data(), full.size());
    ASSERT_GT(fitted, 1);
    full.resize(static_cast<size_t>(fitted) - 1);
    const int32_t n = static_cast<int32_t>(full.size());

    EXPECT_EQ(processor.GetSchema(nullptr, 0), n);
    EXPECT_EQ(processor.GetSchema(nullptr, 1000), n);
    {
        GuardedBuffer empty(0);
        EXPECT_EQ(processor.GetSchema(empty.data(), 0), n);
    }
    std::vector<size_t> capacities = {1, 2, 3, 17, 255, 256};
    for (size_t c = full.size() - 4; c <= full.size() + 4; ++c) capacities.push_back(c);
    for (size_t capacity : capacities) {
        GuardedBuffer buffer(capacity);
        ExpectCut(full, capacity, processor.GetSchema(buffer.data(), capacity), buffer.data());
    }
}

}  // namespace
}  // namespace quorvane
