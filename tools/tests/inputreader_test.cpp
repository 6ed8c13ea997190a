// The reader of request lines: every line once, whole, in order and placed by input and line number,
// whatever the batch size, the line lengths, byte order marks, CR LF line ends and files that do not end
// their last line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quorvane/batch/inputreader.h"
#include "quorvane/core/hosterror.h"

namespace quorvane::host {
namespace {

struct Line {
    uint32_t input;
    uint64_t number;
    std::string text;
    bool operator==(const Line& other) const {
        return input == other.input && number == other.number && text == other.text;
    }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << line.input << ":" << line.number << " [" << line.text.size() << " bytes] " << line.text.substr(0, 20);
}

class InputReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("inputreader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<std::string> Files(const std::vector<std::string>& contents) {
        std::vector<std::string> paths;
        for (const std::string& text : contents) {
            paths.push_back((folder_ / ("in" + std::to_string(paths.size()))).string());
            std::ofstream(paths.back(), std::ios::binary) << text;
        }
        return paths;
    }

    static std::vector<Line> ReadAll(const std::vector<std::string>& paths, size_t batchBytes) {
        InputReader reader(paths);
        std::vector<Line> lines;
        Batch batch;
        while (reader.Next(batch, batchBytes))
            for (size_t i = 0; i < batch.Lines(); ++i) {
                const LinePlace place = batch.Place(i);
                lines.push_back({place.input, place.line, std::string(batch.Line(i), batch.Length(i))});
            }
        return lines;
    }

    std::filesystem::path folder_;
};

TEST_F(InputReaderTest, EveryLineOnceInOrderWithItsInputAndLineNumber) {
    const std::string longLine(300000, 'x');  // spans many reads and batches
    const std::vector<std::string> paths = Files({
        "a1\na2\n\na4",  // an empty line; the last line not ended
        "\xEF\xBB\xBF"
        "b1\nb2\n",      // a byte order mark
        "",              // an empty input
        "\xEF\xBB\xBF",  // an input of nothing but a mark
        longLine + "\nd2\r\n" + longLine,
        "e\r1\r\n\r\ne3\r",  // a carriage return stays within a line, and ends the last
    });
    const std::vector<Line> expected = {
        {0, 1, "a1"},     {0, 2, "a2"}, {0, 3, ""},       {0, 4, "a4"},   {1, 1, "b1"}, {1, 2, "b2"},
        {4, 1, longLine}, {4, 2, "d2"}, {4, 3, longLine}, {5, 1, "e\r1"}, {5, 2, ""},   {5, 3, "e3"},
    };
    for (const size_t batchBytes : {size_t{1}, size_t{7}, size_t{4096}, size_t{256 * 1024}, size_t{1} << 30})
        EXPECT_EQ(ReadAll(paths, batchBytes), expected) << "batches of " << batchBytes << " bytes";
}

TEST_F(InputReaderTest, KnowsTheTotalOfRegularFilesAndRefusesWhatCannotBeRead) {
    const std::vector<std::string> paths = Files({"12345\n", "678\n"});
    EXPECT_EQ(InputReader(paths).TotalBytes(), 10u);
    EXPECT_EQ(InputReader({paths[0], "/dev/zero"}).TotalBytes(), std::nullopt);
    for (const std::string& bad : {(folder_ / "absent").string(), folder_.string()}) {
        try {
            InputReader reader({paths[0], bad});
            ADD_FAILURE() << bad << " was taken as an input";
        } catch (const HostError& error) {
            EXPECT_EQ(error.Status(), exit_status::kUsage);
            EXPECT_NE(std::string(error.what()).find("cannot read " + bad), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace quorvane::host
