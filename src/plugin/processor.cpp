#include "plugin/processor.h"

#include "plugin/request.h"
#include "plugin/schema.h"
#include "refdata/datafilekey.h"

namespace quorvane {

int32_t Processor::Process(int32_t /*reserved*/, const char* request, char* buffer, uint64_t capacity) {
    return ProcessRequest(registry_, request, buffer, capacity);
}

int32_t Processor::GetSchema(char* buffer, uint64_t capacity) { return WriteSchema(registry_, buffer, capacity); }

bool Processor::Prepare(const char* dataDirectory) {
    // A load error (thrown text) passes through to the host before anything is registered.
    if (!referenceData_.Load(dataDirectory == nullptr ? std::string() : std::string(dataDirectory), DataFileKey()))
        return false;
    // Registration order: renal, non-admitted, admitted, neonatal, adult, emergency, paediatric.
    // Registering inserts only, so a second Prepare changes nothing here.
    RegisterModes();
    bool ok = true;
    registry_.ForEach([&](IModeProcessor& mode) { ok = mode.Prepare(referenceData_) && ok; });
    return ok;
}

void Processor::RegisterModes() {
    registry_.Register(ncc_);
    registry_.Register(acc_);
    registry_.Register(pcc_);
}

}  // namespace quorvane
