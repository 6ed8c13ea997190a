// Requests from a public JSON conformance suite, and pathological nesting: never a crash, and
// text that is not JSON always gets the empty object.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fakemode.h"
#include "plugin/request.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string Respond(const ModeRegistry& registry, const std::string& request) {
    std::string buffer(1 << 16, 'x');
    const int32_t result = ProcessRequest(registry, request.c_str(), buffer.data(), buffer.size());
    EXPECT_GT(result, 0);
    return buffer.c_str();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MalformedRequest : public ::testing::Test {
protected:
    MalformedRequest() { registry.Register(mode); }
    testing::FakeMode mode{"APC"};
    ModeRegistry registry;
};

TEST_F(MalformedRequest, ConformanceSuiteRequests) {
    const fs::path dir = fs::path(QUORVANE_TEST_DATA_DIR) / "jsontestsuite" / "test_parsing";
    int rejected = 0;
    int accepted = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string text = ReadFile(entry.path());
        // The request is a C string: text after an embedded NUL is not part of it.
        const std::string request = text.c_str();
        if (name.rfind("n_", 0) == 0) {
            EXPECT_EQ(Respond(registry, request), "{}") << name;
            ++rejected;
        } else {
            Respond(registry, request);
            // The same value as the spell, and as an episode, of an otherwise sound request.
            Respond(registry, R"({"Group":"APC","Spell":)" + request + "}");
            Respond(registry, R"({"Group":"APC","Spell":{"Episodes":[)" + request + "]}}");
            ++accepted;
        }
    }
    EXPECT_GT(rejected, 100);
    EXPECT_GT(accepted, 50);
}

TEST_F(MalformedRequest, DeepNestingNeitherOverflowsTheStackNorCrashes) {
    constexpr size_t kDepth = 1000000;
    const std::string open(kDepth, '[');
    const std::string close(kDepth, ']');
    EXPECT_EQ(Respond(registry, open), "{}");
    EXPECT_EQ(Respond(registry, open + close), "{}");
    EXPECT_EQ(Respond(registry, R"({"Group":"APC","Spell":{"Episodes":)" + open + close + "}}"),
              R"({"Success":false,"Episodes":[]})");
    const std::string objects = [&] {
        std::string s;
        for (size_t i = 0; i < kDepth; ++i) s += R"({"a":)";
        return s + "1" + std::string(kDepth, '}');
    }();
    EXPECT_EQ(Respond(registry, R"({"Group":"APC","Spell":{"Id":"s","Obj":)" + objects + "}}"),
              R"({"Success":false,"Id":"s","Episodes":[]})");
}

}  // namespace
}  // namespace quorvane
