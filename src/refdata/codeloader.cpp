#include "model/messages.h"
#include "refdata/loaders.h"
#include "refdata/rowreader.h"

namespace quorvane {

bool LoadCode(ReferenceData& data, const std::string& path, std::string_view key) {
    data.code.clear();
    return ReadRows(path, key, {}, FieldCount(4), [&](const std::vector<std::string>& fields) {
        if (fields[0] == "HRG6" && IsErrorCode(fields[2])) data.code[fields[2]] = fields[3];
    });
}

}  // namespace quorvane
