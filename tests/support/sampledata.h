#pragma once
// The bundled sample classification, enciphered into a temporary folder, and its sample requests.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Folder text ending in a separator, ready for Prepare; made once per test run.
const std::string& SampleDataDir();
// One request per line of the sample requests file.
const std::vector<std::string>& SampleRequests();
// The plain text of one sample table, named by its file name without ".csv".
std::string SampleTable(std::string_view table);

// Changes the plain text of one table (named by its file name without ".csv") before it is enciphered.
using SampleEdit = std::function<void(std::string_view table, std::string& plain)>;
// The edit that replaces every `from` in `table` by `to`; throws when there is none.
SampleEdit Replacing(std::string table, std::string from, std::string to);
// The six sample tables, each passed through `edit` (when given), enciphered with `key` into the
// existing folder `dir` (a folder text ending in a separator).
void WriteSampleData(const std::string& dir, std::string_view key, const SampleEdit& edit = nullptr);

}  // namespace quorvane::testing
