// The plug-in as a host sees it: loaded at run time, reached only through its exports.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/builtplugin.h"

namespace {

using quorvane::testing::BuiltPlugin;
using quorvane::testing::PluginExports;

class Exports : public ::testing::Test {
protected:
    // A failed load is retried by the next test and reported by each.
    void SetUp() override { ASSERT_NO_THROW(BuiltPlugin()); }

    static const PluginExports& Plugin() { return BuiltPlugin(); }

    std::string Process(const char* request) {
        std::string buffer(4096, 'x');
        const int32_t result = Plugin().CS_Process(0, request, buffer.data(), buffer.size());
        EXPECT_EQ(result, static_cast<int32_t>(std::string(buffer.c_str()).size() + 1));
        return buffer.c_str();
    }
};

TEST_F(Exports, IdentityTextsAndVersions) {
    PluginInfo info{};
    EXPECT_EQ(Plugin().Info(&info), &info);
    EXPECT_EQ(info.revision, 1);
    EXPECT_STREQ(info.name, "Quorvane");
    EXPECT_STREQ(info.className, "Processor");
    EXPECT_STREQ(info.protocol, "JSON");
    EXPECT_STREQ(info.description, "Orlavent");
    EXPECT_EQ(Plugin().CS_PluginName(), info.name);
    EXPECT_EQ(Plugin().CS_ProtocolFormat(), info.protocol);
    EXPECT_EQ(Plugin().CS_Description(), info.description);
    EXPECT_EQ(Plugin().GetVersion(), 11);
    EXPECT_EQ(Plugin().CS_VersionMjr(), 1);
    EXPECT_EQ(Plugin().CS_VersionMnr(), 0);
}

TEST_F(Exports, EveryCallerGetsTheOneInstance) {
    auto* getPlugin = Plugin().GetPlugin;
    IProcessor* first = nullptr;
    IProcessor* second = nullptr;
    std::thread a([&] { first = getPlugin(); });
    std::thread b([&] { second = getPlugin(); });
    a.join();
    b.join();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(getPlugin(), first);
}

TEST_F(Exports, UnpreparedPluginAnswersWithTheUnknownMethodError) {
    const std::string expected =
        R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
        R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})";
    EXPECT_EQ(Process(R"({"Group":"APC","Spell":{}})"), expected);
    EXPECT_FALSE(Plugin().CS_Prepare("/nonexistent/folder/"));
    EXPECT_EQ(Process(R"({"Group":"APC","Spell":{}})"), expected);

    // The instance answers the same through the interface class.
    std::string buffer(4096, 'x');
    IProcessor* processor = Plugin().GetPlugin();
    EXPECT_EQ(processor->Process(0, R"({"Group":"APC","Spell":{}})", buffer.data(), buffer.size()),
              static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(buffer.c_str(), expected);
    EXPECT_EQ(processor->Process(0, R"({"Group":"APC"})", buffer.data(), 255), 0);

    const std::string schema =
        R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
    EXPECT_EQ(Plugin().CS_GetSchema(buffer.data(), buffer.size()), static_cast<int32_t>(schema.size() + 1));
    EXPECT_EQ(buffer.c_str(), schema);
}

}  // namespace
