#pragma once
// The one way a mode keeps what its Prepare takes from the reference data: every validator, list, table
// and stage in one State, which each Prepare replaces whole before it fills it, so that nothing of an
// earlier load survives, even when this one fails part-way. What a Prepare that failed took so far
// stays, and grouping goes on with it as it is.

#include <cstdint>
#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/imodeprocessor.h"
#include "refdata/referencedata.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// What a mode tells the schema and the request frame about itself.
struct ModeIdentity {
    const char* code;
    const char* description;
    int32_t maxEpisodes;
    bool hideSpellOutput;
};

template <class State>
class PreparedMode : public ModeProcessor {
public:
    // The state's parts may point at one another (the stages at the approach and site lists), so the
    // mode stays where it was made.
    PreparedMode(const PreparedMode&) = delete;
    PreparedMode& operator=(const PreparedMode&) = delete;

    const char* GetCode() const override { return identity_.code; }
    const char* GetDescription() const override { return identity_.description; }
    int32_t GetMaxEpisodes() const override { return identity_.maxEpisodes; }
    bool GetHideSpellOutput() const override { return identity_.hideSpellOutput; }

    bool Prepare(const ReferenceData& data) final {
        prepared_ = State();
        fields_.Clear();
        return PrepareState(data);
    }

protected:
    explicit PreparedMode(const ModeIdentity& identity) : identity_(identity) {}

    // Fills prepared_ and the field lists from `data`; false when something the mode needs is missing.
    virtual bool PrepareState(const ReferenceData& data) = 0;

    State prepared_;

private:
    ModeIdentity identity_;
};

// The start of the state of every mode with one episode validator.
struct ValidatedState {
    std::unique_ptr<EpisodeValidator> validator;
    ApproachSiteLists approachSite;
};

// Builds the validator from the mode's field table and loads the approach and site lists: false when
// one of them is missing.
template <class Fields>
bool PrepareValidatorAndApproachSite(const ReferenceData& data, const Fields& fields, ValidatedState& state) {
    state.validator = std::make_unique<EpisodeValidator>(data.validationLists, fields);
    return LoadApproachSite(data, state.approachSite);
}

}  // namespace quorvane
