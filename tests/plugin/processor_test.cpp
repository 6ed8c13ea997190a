#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quorvane
