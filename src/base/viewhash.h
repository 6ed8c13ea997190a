#pragma once
// Hash for tables keyed by views of literals, so lookups need no allocation.

#include <boost/functional/hash.hpp>

#include <cstddef>
#include <string_view>

namespace quorvane {

struct ViewHash {
    size_t operator()(std::string_view s) const { return boost::hash_range(s.begin(), s.end()); }
};

}  // namespace quorvane
