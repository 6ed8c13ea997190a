#pragma once
// The one way a mode keeps what its Prepare takes from the reference data: every validator, list, table
// and stage in one State, which each Prepare replaces whole before it fills it, so that nothing of an
// earlier load survives, even when this one fails part-way. What a Prepare that failed took so far
// stays, and grouping goes on with it as it is.

#include "modes/common/imodeprocessor.h"
#include "refdata/referencedata.h"

namespace quorvane {

template <class State>
class PreparedMode : public ModeProcessor {
public:
    // The state's parts may point at one another (the stages at the approach and site lists), so the
    // mode stays where it was made.
    PreparedMode(const PreparedMode&) = delete;
    PreparedMode& operator=(const PreparedMode&) = delete;

    bool Prepare(const ReferenceData& data) final {
        prepared_ = State();
        fields_.Clear();
        return PrepareState(data);
    }

protected:
    PreparedMode() = default;

    // Fills prepared_ and the field lists from `data`; false when something the mode needs is missing.
    virtual bool PrepareState(const ReferenceData& data) = 0;

    State prepared_;
};

}  // namespace quorvane
