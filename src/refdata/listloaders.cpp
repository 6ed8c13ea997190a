#include "model/numbers.h"
#include "refdata/encryptedcsvreader.h"
#include "refdata/loaders.h"

namespace quorvane {

bool LoadValidationLists(ReferenceData& data, const std::string& path, std::string_view key) {
    data.validationLists.clear();
    EncryptedCsvReader reader;
    if (!reader.Open(path, key)) return false;
    while (reader.NextRecord() == 2) {
        const auto& fields = reader.Fields();
        data.validationLists[fields[0]].values.insert(fields[1]);
    }
    return true;
}

bool LoadLists(ReferenceData& data, const std::string& path, std::string_view key) {
    data.lists.clear();
    EncryptedCsvReader reader;
    if (!reader.Open(path, key)) return false;
    while (reader.NextRecord() == 3) {
        const auto& fields = reader.Fields();
        data.lists[fields[0]].codes[fields[1]] = StrictInt(fields[2]).value_or(-1);
    }
    return true;
}

}  // namespace quorvane
