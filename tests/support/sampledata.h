#pragma once
// The bundled sample classification, enciphered into a temporary folder, and its sample requests.

#include <string>
#include <vector>

namespace quorvane::testing {

// Folder text ending in a separator, ready for Prepare; made once per test run.
const std::string& SampleDataDir();
// One request per line of the sample requests file.
const std::vector<std::string>& SampleRequests();

}  // namespace quorvane::testing
