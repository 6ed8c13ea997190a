// Arbitrary bytes as a grouping request, on a processor prepared with the sample data. A call that
// holds more heap at once than its bound, a multiple of its request and response sizes, is a finding.
// Each request is also explained, and the explanation must extend the response and keep its promises.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/processor.h"
#include "support/explanationcheck.h"
#include "support/heappeak.h"
#include "support/sampledata.h"

namespace {
quorvane::Processor* processor = nullptr;
const quorvane::testing::ExplanationCheck* check = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    processor = new quorvane::Processor();
    if (!processor->Prepare(quorvane::testing::SampleDataDir().c_str())) __builtin_trap();
    check = new quorvane::testing::ExplanationCheck(
        {quorvane::testing::SampleTable("TriggerAndRulesToHrg"), quorvane::testing::SampleTable("RuleDefs")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    static std::vector<char> buffer(1 << 20);
    static std::vector<char> explanation(4 << 20);
    quorvane::testing::HeapPeak peak;
    const int32_t result = processor->Process(0, request.c_str(), buffer.data(), buffer.size());
    // Every request that reaches the frame gets at least the empty object.
    if (result < 3) __builtin_trap();
    if (peak.Bytes() > quorvane::testing::CallHeapBound(std::strlen(request.c_str()), static_cast<size_t>(result)))
        __builtin_trap();
    const int32_t explained = processor->Explain(request.c_str(), explanation.data(), explanation.size());
    if (explained < result) __builtin_trap();
    // Whole answers only: a cut one says no more than its length.
    if (static_cast<size_t>(result) > buffer.size() || static_cast<size_t>(explained) > explanation.size()) return 0;
    const std::string response(buffer.data(), static_cast<size_t>(result) - 1);
    const std::string text(explanation.data(), static_cast<size_t>(explained) - 1);
    // What is no request is answered {} by both exports, with no trace to check.
    if (text == "{}" && response == "{}") return 0;
    if (quorvane::testing::WithoutTrace(text) != response || !check->Faults(text).empty()) __builtin_trap();
    return 0;
}
