#include "base/numbers.h"
#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {

bool LoadValidationLists(ReferenceData& data, const std::string& path, std::string_view key) {
    data.validationLists.clear();
    return ReadRows(path, key, {}, FieldCount(2), [&](const std::vector<std::string>& fields) {
        data.validationLists[fields[0]].values.insert(fields[1]);
    });
}

bool LoadLists(ReferenceData& data, const std::string& path, std::string_view key) {
    data.lists.clear();
    return ReadRows(path, key, {}, FieldCount(3), [&](const std::vector<std::string>& fields) {
        const auto [list, added] = data.lists.try_emplace(fields[0]);
        if (added) list->second.name = list->first;
        list->second.codes[fields[1]] = StrictInt(fields[2]).value_or(-1);
    });
}

}  // namespace quorvane
