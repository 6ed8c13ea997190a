#include "refdata/encryptedcsvreader.h"

#include <gtest/gtest.h>

#include <random>

#include "refdata/datafiles.h"
#include "refdata/encipher.h"

namespace quorvane {
namespace {

using testing::DataDirectory;
using testing::kTestKey;
using testing::Records;

const std::string kFixtures = std::string(QUORVANE_TEST_DATA_DIR) + "cipher/";

Records ReadAll(const std::string& path, ReaderOptions options = {}, std::string_view key = kTestKey) {
    EncryptedCsvReader reader;
    EXPECT_TRUE(reader.Open(path, key, options)) << path;
    Records records;
    while (int count = reader.NextRecord()) {
        EXPECT_EQ(static_cast<size_t>(count), reader.Fields().size());
        records.push_back(reader.Fields());
    }
    EXPECT_TRUE(reader.Fields().empty());
    return records;
}

// Enciphers `plain` and reads it back; the zero padding that ends a text with a line feed comes
// back as one more record, which is checked and dropped. Texts without a final line feed are
// written in whole blocks so that no padding joins their last field.
Records ReadText(const std::string& plain, ReaderOptions options = {}) {
    DataDirectory dir;
    dir.WriteEnciphered("data.csv.enc", plain);
    Records records = ReadAll(dir.FilePath("data.csv.enc"), options);
    const size_t padding = (8 - plain.size() % 8) % 8;
    if (padding > 0 && !records.empty() && records.back() == std::vector<std::string>{std::string(padding, '\0')})
        records.pop_back();
    else if (padding > 0)
        ADD_FAILURE() << "no padding record after: " << plain;
    return records;
}

// A plain reference split of the text by the same rules, for the long cross-check file.
Records SplitPlain(std::string_view text) {
    Records records;
    std::vector<std::string> fields{std::string()};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            fields.emplace_back();
        } else if (!quoted && c == '\n') {
            records.push_back(fields);
            fields.assign(1, std::string());
            quoted = false;
        } else {
            fields.back().push_back(c);
        }
    }
    if (!fields.back().empty()) records.push_back(fields);
    return records;
}

TEST(EncryptedCsvReader, CrossCheckFixtureDeciphersToItsPlainText) {
    const std::string plain = testing::ReadFile(kFixtures + "crosscheck.csv");
    ASSERT_EQ(plain.size(), 9016u);
    EXPECT_EQ(DecipherDataFile(testing::ReadFile(kFixtures + "crosscheck.csv.enc"), kTestKey), plain);
    EXPECT_EQ(EncipherDataFile(plain, kTestKey), testing::ReadFile(kFixtures + "crosscheck.csv.enc"));

    const Records records = ReadAll(kFixtures + "crosscheck.csv.enc");
    EXPECT_EQ(records, SplitPlain(plain));
    bool sawCarriageReturn = false;
    bool sawLineFeedInField = false;
    for (const auto& record : records) {
        sawCarriageReturn = sawCarriageReturn || (!record.back().empty() && record.back().back() == '\r');
        for (const auto& field : record)
            sawLineFeedInField = sawLineFeedInField || field.find('\n') != std::string::npos;
    }
    EXPECT_TRUE(sawCarriageReturn);
    EXPECT_TRUE(sawLineFeedInField);
}

TEST(EncryptedCsvReader, PaddedFixtureEndsWithAOneFieldRecordOfZeroBytes) {
    const std::string plain = testing::ReadFile(kFixtures + "padded.csv");
    ASSERT_EQ(plain.size(), 20u);
    Records expected = SplitPlain(plain);
    expected.push_back({std::string(4, '\0')});
    EXPECT_EQ(ReadAll(kFixtures + "padded.csv.enc"), expected);
}

TEST(EncryptedCsvReader, EmptyFileYieldsNoRecordsWithOrWithoutHeader) {
    EXPECT_TRUE(ReadAll(kFixtures + "empty.csv.enc").empty());
    EXPECT_TRUE(ReadAll(kFixtures + "empty.csv.enc", ReaderOptions{true}).empty());
}

TEST(EncryptedCsvReader, SplitsFieldsByQuotingRules) {
    struct Case {
        const char* plain;
        Records expected;
    };
    const Case cases[] = {
        {"a,\"b,c\",d\n", {{"a", "b,c", "d"}}},
        {"\"\",x\"\"y\n", {{"", "xy"}}},
        {"\"one\ntwo\",3\nnext\n", {{"one\ntwo", "3"}, {"next"}}},
        {"a,b\r\nc\r\n", {{"a", "b\r"}, {"c\r"}}},
        {" a , b \n,,\n", {{" a ", " b "}, {"", "", ""}}},
        {"tail,end", {{"tail", "end"}}},
        {"kept\nla,", {{"kept"}}},
        {"kep\n\"\"\"\"", {{"kep"}}},
        {"\n\nx\n", {{""}, {""}, {"x"}}},
        {"\"open\nnext\nmore!", {{"open\nnext\nmore!"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadText(c.plain), c.expected) << c.plain;
}

TEST(EncryptedCsvReader, ZeroPaddingAfterTheLastLineIsOneField) {
    // 5 bytes of text leave 3 zero bytes of padding.
    DataDirectory dir;
    dir.WriteEnciphered("padded.enc", "a,bc\n");
    EXPECT_EQ(ReadAll(dir.FilePath("padded.enc")), (Records{{"a", "bc"}, {std::string(3, '\0')}}));
}

TEST(EncryptedCsvReader, RecordsAndQuotesCrossChunkBoundaries) {
    const std::string first(4090, 'x');
    const std::string quoted(5000, 'q');
    // 4090 + 2 + 12 + 5000 + 2 + 6 bytes: a whole number of blocks.
    const std::string plain = first + ",\"" + quoted.substr(0, 10) + ",\n" + quoted + "\"\n" + "tail\r\n";
    const Records records = ReadText(plain);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (std::vector<std::string>{first, quoted.substr(0, 10) + ",\n" + quoted}));
    EXPECT_EQ(records[1], (std::vector<std::string>{"tail\r"}));
}

TEST(EncryptedCsvReader, HeaderSkipDiscardsTheFirstLineWithinTheFirstChunk) {
    // The header ends at its first line feed even inside quotes.
    EXPECT_EQ(ReadText("\"h,1\nh2,x\nrow\n", ReaderOptions{true}), (Records{{"h2", "x"}, {"row"}}));
    EXPECT_EQ(ReadText("header!!", ReaderOptions{true}), Records{});
    // A header beyond 4096 bytes loses only its first chunk; the rest is read as data.
    const std::string header = std::string(4096, 'h') + "rest,of,header\nrow,1\n";
    EXPECT_EQ(ReadText(header, ReaderOptions{true}), (Records{{"rest", "of", "header"}, {"row", "1"}}));
    EXPECT_EQ(ReadText(std::string(4096, 'h') + "\nrow,23\n", ReaderOptions{true}), (Records{{""}, {"row", "23"}}));
}

TEST(EncryptedCsvReader, FileOfExactlyOneChunkEndsCleanly) {
    std::string plain(4095, 'z');
    plain += '\n';
    const Records records = ReadText(plain);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][0].size(), 4095u);
}

TEST(EncryptedCsvReader, ShortLastBlockIsDecipheredWithWhatThePreviousChunkLeft) {
    const std::string plain = std::string(4095, 'a') + "\n" + "bcdefgh\n";
    std::string image = EncipherDataFile(plain, kTestKey);
    ASSERT_EQ(image.size(), 4104u);
    image.resize(4101);
    DataDirectory dir;
    dir.WriteRaw("cut.csv.enc", image);

    // The last read fills 5 bytes; bytes 5 to 7 of the buffer still hold the first chunk's plain "aaa".
    Blowfish cipher;
    cipher.SetKey(kTestKey);
    std::string block = image.substr(4096) + "aaa";
    std::string zeroFilled = image.substr(4096) + std::string(3, '\0');
    cipher.DecryptLittleEndian(reinterpret_cast<unsigned char*>(block.data()), 1);
    cipher.DecryptLittleEndian(reinterpret_cast<unsigned char*>(zeroFilled.data()), 1);
    ASSERT_NE(block.substr(0, 5), zeroFilled.substr(0, 5));

    Records expected{{std::string(4095, 'a')}};
    for (auto& record : SplitPlain(block.substr(0, 5))) expected.push_back(record);
    EXPECT_EQ(ReadAll(dir.FilePath("cut.csv.enc")), expected);
}

TEST(EncryptedCsvReader, BadFilesNeverCrash) {
    DataDirectory dir;
    std::mt19937 random(7);
    std::string noise(10000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    dir.WriteRaw("noise.enc", noise);
    dir.WriteRaw("odd.enc", noise.substr(0, 4099));
    dir.WriteEnciphered("wrongkey.enc", "a,b,c\nd,e,f\n", "another key!!!");
    for (const char* name : {"noise.enc", "odd.enc", "wrongkey.enc"}) {
        for (bool header : {false, true}) {
            const Records records = ReadAll(dir.FilePath(name), ReaderOptions{header});
            size_t bytes = 0;
            for (const auto& record : records)
                for (const auto& field : record) bytes += field.size();
            EXPECT_LE(bytes, 10000u) << name;
        }
    }
    EXPECT_NE(ReadAll(dir.FilePath("wrongkey.enc")), (Records{{"a", "b", "c"}, {"d", "e", "f"}}));
}

TEST(EncryptedCsvReader, MissingFileFailsToOpenAndReadsNothing) {
    EncryptedCsvReader reader;
    EXPECT_FALSE(reader.Open(kFixtures + "no-such-file.enc", kTestKey));
    EXPECT_EQ(reader.NextRecord(), 0);
    EXPECT_TRUE(reader.Fields().empty());
}

// The line each record starts on, the file's first line being 1, as explanations name trigger rows.
TEST(EncryptedCsvReader, RecordsKnowThePhysicalLineTheyStartOn) {
    struct Case {
        std::string plain;
        bool skipHeader;
        std::vector<uint32_t> lines;
    };
    const Case cases[] = {
        {"a,b\nc,d\n", false, {1, 2}},
        {"header\na\nb\n", true, {2, 3}},
        // A line break inside quotes is a line of the file, not the end of the record.
        {"h\na,\"one\ntwo\nthree\",b\nc\n", true, {2, 5}},
        {"a\r\nb\r\n", false, {1, 2}},
        {"a\n\nb\n", false, {1, 2, 3}},
        // Past the first chunk of 4096 bytes the count goes on.
        {std::string(5000, 'x') + "\n\"q\n\"\ny\n", false, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        DataDirectory dir;
        dir.WriteEnciphered("data.csv.enc", c.plain);
        EncryptedCsvReader reader;
        ASSERT_TRUE(reader.Open(dir.FilePath("data.csv.enc"), kTestKey, ReaderOptions{c.skipHeader}));
        std::vector<uint32_t> lines;
        while (reader.NextRecord() > 0) {
            // The zero padding of the last block reads as one more record of NULs.
            const std::string& first = reader.Fields().front();
            if (reader.Fields().size() == 1 && !first.empty() && first.find_first_not_of('\0') == std::string::npos)
                continue;
            lines.push_back(reader.RecordLine());
        }
        EXPECT_EQ(lines, c.lines) << c.plain.substr(0, 40);
    }
}

}  // namespace
}  // namespace quorvane
