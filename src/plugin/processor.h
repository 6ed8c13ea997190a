#pragma once
// The one process-wide processor: reference data, registry and the mode processors, by value.

#include <cstdint>

#include "modes/acc/accprocessor.h"
#include "modes/apc/apcprocessor.h"
#include "modes/em/emprocessor.h"
#include "modes/nac/nacprocessor.h"
#include "modes/ncc/nccprocessor.h"
#include "modes/nrd/renalprocessor.h"
#include "modes/pcc/pccprocessor.h"
#include "plugin/iprocessor.h"
#include "plugin/moderegistry.h"
#include "refdata/referencedata.h"

namespace quorvane {

class Processor final : public IProcessor {
public:
    int32_t Process(int32_t reserved, const char* request, char* buffer, uint64_t capacity) override;
    int32_t GetSchema(char* buffer, uint64_t capacity) override;
    bool Prepare(const char* dataDirectory) override;

    const ModeRegistry& Registry() const { return registry_; }

private:
    void RegisterModes();

    ReferenceData referenceData_;
    ModeRegistry registry_;
    // Mode processors, in the order they are built (and torn down in reverse).
    RenalProcessor renal_;
    NCCProcessor ncc_;
    NACProcessor nac_;
    ACCProcessor acc_;
    APCProcessor apc_;
    EMProcessor em_;
    PCCProcessor pcc_;
};

}  // namespace quorvane
