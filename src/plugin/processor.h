#pragma once
// A processor: reference data, registry and the mode processors, by value. The one process-wide
// instance stands behind CS_Prepare and CS_Process; each grouper a host opens is one more.
// Preparing is never concurrent with anything else on the same processor; after it, Process and
// GetSchema may run on many threads at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What a preparation came to, so that a caller can say what failed.
struct Preparation {
    bool filesOpened = false;                  // every data file opened
    std::vector<std::string> unpreparedModes;  // mode codes, in registry order
    bool Succeeded() const { return filesOpened && unpreparedModes.empty(); }
};

class Processor final : public IProcessor {
public:
    int32_t Process(int32_t reserved, const char* request, char* buffer, uint64_t capacity) override;
    // Process with the grouping's steps ("Trace"); not part of IProcessor, whose layout hosts rely on.
    int32_t Explain(const char* request, char* buffer, uint64_t capacity);
    int32_t GetSchema(char* buffer, uint64_t capacity) override;
    // With the deployment key; a load error leaves as the `const char*` the load throws.
    bool Prepare(const char* dataDirectory) override;
    // The same with `key` for the data files, and what failed. `directory` is joined directly with
    // the file names; null is no folder, in which every file is missing.
    Preparation PrepareWithKey(const char* directory, std::string_view key);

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
