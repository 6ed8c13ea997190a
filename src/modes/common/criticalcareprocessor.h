#pragma once
// What the three critical care modes share: a validator, the approach and site lists, and the
// first steps of their preparation.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "modes/common/episodevalidator.h"
#include "modes/common/imodeprocessor.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// One field rule of a mode's validator, as the mode declares it.
struct DeclaredField {
    std::string_view name;
    std::string_view list;
    bool optional = false;
    std::string_view replacement = {};
    std::string_view errorField = {};
};

class CriticalCareProcessor : public ModeProcessor {
public:
    const char* GetCode() const override { return code_; }
    const char* GetDescription() const override { return description_; }
    int32_t GetMaxEpisodes() const override { return maxEpisodes_; }
    bool GetHideSpellOutput() const override { return true; }

    // A mode may point into itself (its approach and site lists), so it stays where it was built.
    CriticalCareProcessor(const CriticalCareProcessor&) = delete;
    CriticalCareProcessor& operator=(const CriticalCareProcessor&) = delete;

protected:
    CriticalCareProcessor(const char* code, const char* description, int32_t maxEpisodes)
        : code_(code), description_(description), maxEpisodes_(maxEpisodes) {}

    // Drops the validator, the approach and site lists and the field lists, then builds the
    // validator from `rules` and loads the approach and site lists: false when one is missing.
    // A rule whose validation list is missing is left out.
    bool PrepareValidatorAndApproachSite(const ReferenceData& data, std::initializer_list<DeclaredField> rules);

    std::unique_ptr<EpisodeValidator> validator_;
    ApproachSiteLists approachSite_;

private:
    const char* code_;
    const char* description_;
    int32_t maxEpisodes_;
};

}  // namespace quorvane
