#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sampledata.h"

namespace quorvane {
namespace {

TEST(Processor, FailedLoadRegistersNoModeAndRequestsGetTheUnknownMethodError) {
    Processor processor;
    for (const char* folder : {"/nonexistent/folder/", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(processor.Prepare(folder));
        EXPECT_TRUE(processor.Registry().Empty());
    }
    std::string buffer(1024, 'x');
    processor.Process(0, R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"7"}]}})", buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.c_str()),
              R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use )"
              R"(APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],)"
              R"("Episodes":[{"Id":"7","Success":false}]})");
}

// No folder is not the current folder: with the data files right there, nothing is loaded.
TEST(Processor, PrepareWithoutAFolderLoadsNothing) {
    Processor processor;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(testing::SampleDataDir());
    const bool prepared = processor.Prepare(nullptr);
    const bool preparedHere = processor.Prepare("");
    std::filesystem::current_path(before);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(preparedHere);
    EXPECT_TRUE(processor.Prepare(testing::SampleDataDir().c_str()));
    EXPECT_FALSE(processor.Prepare(nullptr));
    EXPECT_TRUE(processor.Registry().Empty());
}

}  // namespace
}  // namespace quorvane
