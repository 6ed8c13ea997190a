#pragma once
// What the three critical care modes share: their identity's shape, a validator, the approach and
// site lists, and the first steps of their preparation.

#include <cstdint>
#include <memory>

#include "modes/common/episodevalidator.h"
#include "modes/common/preparedmode.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// The start of each critical care mode's prepared state.
struct CriticalCareState {
    std::unique_ptr<EpisodeValidator> validator;
    ApproachSiteLists approachSite;
};

template <class State>
class CriticalCareProcessor : public PreparedMode<State> {
public:
    const char* GetCode() const override { return code_; }
    const char* GetDescription() const override { return description_; }
    int32_t GetMaxEpisodes() const override { return maxEpisodes_; }
    bool GetHideSpellOutput() const override { return true; }

protected:
    CriticalCareProcessor(const char* code, const char* description, int32_t maxEpisodes)
        : code_(code), description_(description), maxEpisodes_(maxEpisodes) {}

    // Builds the validator from the mode's field table and loads the approach and site lists: false
    // when one is missing.
    template <class Fields>
    bool PrepareValidatorAndApproachSite(const ReferenceData& data, const Fields& fields) {
        CriticalCareState& state = this->prepared_;
        state.validator = std::make_unique<EpisodeValidator>(data.validationLists, fields);
        return LoadApproachSite(data, state.approachSite);
    }

private:
    const char* code_;
    const char* description_;
    int32_t maxEpisodes_;
};

}  // namespace quorvane
