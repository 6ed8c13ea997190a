#pragma once
// Picks out of a response, in one pass and without building a tree, what the batch summary and the
// comparison of two versions count.
// Each lookup takes the first member of its name, as a lookup in a parsed document would.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane::host {

// The one mode whose spell carries the HRG; the others' HRGs are their episodes'.
inline constexpr std::string_view kSpellMode = "APC";

class ResponseScanner {
public:
    // Parses `response` in place; the texts below point into it. False, with nothing picked out, when
    // it is not JSON.
    bool Scan(char* response);

    // The root's "Success", when the root is an object and that member a boolean.
    std::optional<bool> success;
    // The root's "HRG" when it is a text.
    std::string_view spellHrg;
    // Every element of the root's and each episode's "Errors" array: its "Field", "Message", "Value"
    // and "Index" texts, empty where it has none, and whose it is: 0 the spell's, else 1 + its
    // episode's position.
    struct Error {
        std::string_view field;
        std::string_view message;
        std::string_view value;
        std::string_view index;
        size_t episode = 0;
        bool operator==(const Error& other) const {
            return episode == other.episode && field == other.field && message == other.message &&
                   value == other.value && index == other.index;
        }
    };
    std::vector<Error> errors;
    // Each object of the root's "Episodes" array: its "HRG" when that is a text, else empty.
    std::vector<std::string_view> episodeHrgs;

    // Whether the record was grouped, as the batch summary counts it: its spell's HRG for APC, every
    // one of its episodes' (and at least one episode) for the other modes, and none the error HRG UZ01Z.
    bool Grouped(std::string_view mode) const;

private:
    void Clear();
};

}  // namespace quorvane::host
