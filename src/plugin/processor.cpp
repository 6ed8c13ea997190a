#include "plugin/processor.h"

#include "plugin/preparemodes.h"
#include "plugin/request.h"
#include "plugin/schema.h"
#include "refdata/datafilekey.h"

namespace quorvane {

int32_t Processor::Process(int32_t /*reserved*/, const char* request, char* buffer, uint64_t capacity) {
    return ProcessRequest(registry_, request, buffer, capacity);
}

int32_t Processor::Explain(const char* request, char* buffer, uint64_t capacity) {
    return ExplainRequest(registry_, referenceData_.triggerOrigins, request, buffer, capacity);
}

int32_t Processor::GetSchema(char* buffer, uint64_t capacity) { return WriteSchema(registry_, buffer, capacity); }

bool Processor::Prepare(const char* dataDirectory) { return PrepareWithKey(dataDirectory, DataFileKey()).Succeeded(); }

Preparation Processor::PrepareWithKey(const char* directory, std::string_view key) {
    // Every reload empties the tables the modes point into, so a load that fails or throws leaves
    // no mode reachable: the registry is emptied as before a first Prepare. A load error (thrown
    // text) then passes through to the caller unchanged.
    Preparation preparation;
    try {
        preparation.filesOpened = referenceData_.Load(directory, key);
    } catch (...) {
        registry_.Clear();
        throw;
    }
    if (!preparation.filesOpened) {
        registry_.Clear();
        return preparation;
    }
    // Registration order: renal, non-admitted, admitted, neonatal, adult, emergency, paediatric.
    // Registering inserts only, so a second Prepare changes nothing here.
    RegisterModes();
    preparation.unpreparedModes = PrepareModes(registry_, referenceData_);
    return preparation;
}

void Processor::RegisterModes() {
    registry_.Register(renal_);
    registry_.Register(nac_);
    registry_.Register(apc_);
    registry_.Register(ncc_);
    registry_.Register(acc_);
    registry_.Register(em_);
    registry_.Register(pcc_);
}

}  // namespace quorvane
