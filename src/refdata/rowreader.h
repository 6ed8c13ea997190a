#pragma once
// The loop every table loader shares: open a data file and hand over its records while they fit.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "refdata/encryptedcsvreader.h"

namespace quorvane {

// Calls `row(fields)`, or `row(fields, line)` with the line the record starts on, for each record until
// the first whose field count `fits` rejects. False when the file cannot be opened.
template <class Fits, class Row>
bool ReadRows(const std::string& path, std::string_view key, ReaderOptions options, Fits fits, Row row) {
    EncryptedCsvReader reader;
    if (!reader.Open(path, key, options)) return false;
    for (int count = reader.NextRecord(); count > 0 && fits(count); count = reader.NextRecord()) {
        if constexpr (std::is_invocable_v<Row&, const std::vector<std::string>&, uint32_t>)
            row(reader.Fields(), reader.RecordLine());
        else
            row(reader.Fields());
    }
    return true;
}

inline auto FieldCount(int expected) {
    return [expected](int count) { return count == expected; };
}

}  // namespace quorvane
