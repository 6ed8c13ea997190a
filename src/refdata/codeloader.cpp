#include "refdata/encryptedcsvreader.h"
#include "refdata/loaders.h"

namespace quorvane {

bool LoadCode(ReferenceData& data, const std::string& path, std::string_view key) {
    data.code.clear();
    EncryptedCsvReader reader;
    if (!reader.Open(path, key)) return false;
    while (reader.NextRecord() == 4) {
        const auto& fields = reader.Fields();
        if (fields[0] == "HRG6" && fields[2].compare(0, 2, "UZ") == 0) data.code[fields[2]] = fields[3];
    }
    return true;
}

}  // namespace quorvane
