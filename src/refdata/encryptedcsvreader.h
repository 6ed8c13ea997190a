#pragma once
// Reads one enciphered comma-separated data file record by record, deciphering 4096-byte chunks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/blowfish.h"

namespace quorvane {

struct ReaderOptions {
    bool skipHeader = false;
    char separator = ',';
    char quote = '"';
};

class EncryptedCsvReader {
public:
    EncryptedCsvReader() = default;
    EncryptedCsvReader(const EncryptedCsvReader&) = delete;
    EncryptedCsvReader& operator=(const EncryptedCsvReader&) = delete;
    ~EncryptedCsvReader();

    bool Open(const std::string& path, std::string_view key, ReaderOptions options = {});
    // Field count of the next record, 0 at the end of the data.
    int NextRecord();
    const std::vector<std::string>& Fields() const { return fields_; }
    // The physical line the record last read starts on, the file's first line being 1: every line
    // feed counts, also one inside a quoted field.
    uint32_t RecordLine() const { return recordLine_; }

private:
    void ReadChunk();

    Blowfish cipher_;
    std::FILE* file_ = nullptr;
    unsigned char chunk_[4096] = {};
    int32_t position_ = 0;
    int32_t valid_ = 0;
    bool lastReadFull_ = false;
    uint32_t lineFeeds_ = 0;
    uint32_t recordLine_ = 0;
    std::vector<std::string> fields_;
    ReaderOptions options_;
};

}  // namespace quorvane
