// The plug-in as a host sees it: loaded at run time, reached only through its exports.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "plugin/iprocessor.h"
#include "support/dynamiclibrary.h"

namespace {

using quorvane::testing::DynamicLibrary;

// Stays loaded for the whole test run; a failed load is retried by the next test and reported by each.
const DynamicLibrary& Plugin() {
    static const DynamicLibrary library(QUORVANE_LIBRARY_PATH);
    return library;
}

class Exports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(Plugin()); }

    template <typename F>
    F* Get(const char* name) {
        F* f = reinterpret_cast<F*>(Plugin().Find(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    std::string Process(const char* request) {
        std::string buffer(4096, 'x');
        const int32_t result = Get<decltype(CS_Process)>("CS_Process")(0, request, buffer.data(), buffer.size());
        EXPECT_EQ(result, static_cast<int32_t>(std::string(buffer.c_str()).size() + 1));
        return buffer.c_str();
    }
};

TEST_F(Exports, IdentityTextsAndVersions) {
    PluginInfo info{};
    EXPECT_EQ(Get<decltype(Info)>("Info")(&info), &info);
    EXPECT_EQ(info.revision, 1);
    EXPECT_STREQ(info.name, "Quorvane");
    EXPECT_STREQ(info.className, "Processor");
    EXPECT_STREQ(info.protocol, "JSON");
    EXPECT_STREQ(info.description, "Orlavent");
    EXPECT_EQ(Get<decltype(CS_PluginName)>("CS_PluginName")(), info.name);
    EXPECT_EQ(Get<decltype(CS_ProtocolFormat)>("CS_ProtocolFormat")(), info.protocol);
    EXPECT_EQ(Get<decltype(CS_Description)>("CS_Description")(), info.description);
    EXPECT_EQ(Get<decltype(GetVersion)>("GetVersion")(), 11);
    EXPECT_EQ(Get<decltype(CS_VersionMjr)>("CS_VersionMjr")(), 1);
    EXPECT_EQ(Get<decltype(CS_VersionMnr)>("CS_VersionMnr")(), 0);
}

TEST_F(Exports, EveryCallerGetsTheOneInstance) {
    auto* getPlugin = Get<decltype(GetPlugin)>("GetPlugin");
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
    EXPECT_FALSE(Get<decltype(CS_Prepare)>("CS_Prepare")("/nonexistent/folder/"));
    EXPECT_EQ(Process(R"({"Group":"APC","Spell":{}})"), expected);

    // The instance answers the same through the interface class.
    std::string buffer(4096, 'x');
    IProcessor* processor = Get<decltype(GetPlugin)>("GetPlugin")();
    EXPECT_EQ(processor->Process(0, R"({"Group":"APC","Spell":{}})", buffer.data(), buffer.size()),
              static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(buffer.c_str(), expected);
    EXPECT_EQ(processor->Process(0, R"({"Group":"APC"})", buffer.data(), 255), 0);

    const std::string schema = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
    EXPECT_EQ(Get<decltype(CS_GetSchema)>("CS_GetSchema")(buffer.data(), buffer.size()),
              static_cast<int32_t>(schema.size() + 1));
    EXPECT_EQ(buffer.c_str(), schema);
}

}  // namespace
