#pragma once
// The inverse of the reader: pads a plain text to whole blocks and enciphers it as the data files are.

#include <string>
#include <string_view>

namespace quorvane {

// Padding is zero bytes, which the loaders pass over as a one-field record.
std::string EncipherDataFile(std::string_view plain, std::string_view key);
// Deciphers a whole file image; the padding stays.
std::string DecipherDataFile(std::string_view cipher, std::string_view key);

}  // namespace quorvane
