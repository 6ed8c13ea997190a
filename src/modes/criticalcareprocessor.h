#pragma once
// What the three critical care modes share: a validator, the approach and site lists, and the
// first steps of their preparation.

#include <initializer_list>
#include <memory>
#include <string_view>

#include "model/episodevalidator.h"
#include "plugin/imodeprocessor.h"
#include "refdata/ruleengine.h"

namespace quorvane {

// One field rule of a mode's validator, as the mode declares it.
struct FieldSpec {
    std::string_view name;
    std::string_view list;
    bool optional = false;
    std::string_view replacement = {};
    std::string_view errorField = {};
};

class CriticalCareProcessor : public ModeProcessor {
protected:
    // Drops the validator, the approach and site lists and the field lists, then builds the
    // validator from `rules` and loads the approach and site lists: false when one is missing.
    // A rule whose validation list is missing is left out.
    bool PrepareValidatorAndApproachSite(const ReferenceData& data, std::initializer_list<FieldSpec> rules);

    std::unique_ptr<EpisodeValidator> validator_;
    ApproachSiteLists approachSite_;
};

}  // namespace quorvane
