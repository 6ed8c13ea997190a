#pragma once
// Picks out of a response, in one pass and without building a tree, what the batch summary counts.
// Each lookup takes the first member of its name, as a lookup in a parsed document would.

#include <optional>
#include <string_view>
#include <vector>

namespace quorvane::host {

class ResponseScanner {
public:
    // Parses `response` in place; the texts below point into it. False when it is not JSON.
    bool Scan(char* response);

    // The root's "Success", when the root is an object and that member a boolean.
    std::optional<bool> success;
    // The root's "HRG" when it is a text.
    std::string_view spellHrg;
    // Every element of the root's and each episode's "Errors" array: its "Field" and "Message"
    // texts, empty where it has none.
    struct Error {
        std::string_view field;
        std::string_view message;
    };
    std::vector<Error> errors;
    // Each object of the root's "Episodes" array: its "HRG" when that is a text, else empty.
    std::vector<std::string_view> episodeHrgs;
};

}  // namespace quorvane::host
