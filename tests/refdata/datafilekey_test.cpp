#include "refdata/datafilekey.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "refdata/datafiles.h"

namespace quorvane {
namespace {

TEST(DataFileKeyFromIni, TakesTheFirstKeyLineWithoutItsCarriageReturn) {
    struct Case {
        const char* ini;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"DataFileKey=K_0000abcdefgh\n", "K_0000abcdefgh"},
        {"[main]\r\nDataFileKey=K_1111abcdefgh\r\nDataFileKey=later\r\n", "K_1111abcdefgh"},
        {"DataFileKey=no line feed", "no line feed"},
        {"DataFileKey= spaced key \n", " spaced key "},
        {"datafilekey=lower\n DataFileKey=indented\nOther=1\n", std::nullopt},
        {"", std::nullopt},
    };
    testing::DataDirectory dir;
    for (const Case& c : cases) {
        dir.WriteRaw("quorvane.ini", c.ini);
        EXPECT_EQ(DataFileKeyFromIni(dir.FilePath("quorvane.ini")), c.expected) << c.ini;
    }
    EXPECT_EQ(DataFileKeyFromIni(dir.FilePath("absent.ini")), std::nullopt);
}

std::filesystem::path TestProgramPath() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::string(buffer, length < MAX_PATH ? length : 0));
#else
    return "/proc/self/exe";
#endif
}

TEST(ModuleDirectory, IsTheDirectoryOfTheBinaryHoldingTheCode) {
    // Linked statically into the test program, the code lives in the test binary itself.
    const std::filesystem::path directory = ModuleDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(std::filesystem::canonical(directory), std::filesystem::canonical(TestProgramPath()).parent_path());
}

}  // namespace
}  // namespace quorvane
