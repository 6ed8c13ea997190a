#pragma once
// The loop every table loader shares: open a data file and hand over its records while they fit.

#include <string>
#include <string_view>
#include <vector>

#include "refdata/encryptedcsvreader.h"

namespace quorvane {

// Calls `row(fields)` for each record until the first whose field count `fits` rejects.
// False when the file cannot be opened.
template <class Fits, class Row>
bool ReadRows(const std::string& path, std::string_view key, ReaderOptions options, Fits fits, Row row) {
    EncryptedCsvReader reader;
    if (!reader.Open(path, key, options)) return false;
    for (int count = reader.NextRecord(); count > 0 && fits(count); count = reader.NextRecord()) row(reader.Fields());
    return true;
}

inline auto FieldCount(int expected) {
    return [expected](int count) { return count == expected; };
}

}  // namespace quorvane
