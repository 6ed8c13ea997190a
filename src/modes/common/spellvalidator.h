#pragma once
// The cross-episode checks of a spell, plus field rules on the spell's own record.

#include <string>
#include <vector>

#include "modes/common/episodevalidator.h"

namespace quorvane {

class SpellValidator : public EpisodeValidator {
public:
    using EpisodeValidator::EpisodeValidator;

    ErrorSection GetSection() const override { return ErrorSection::Spell; }

    // Single-valued items that must be equal in all episodes.
    std::vector<ItemName> consistencyItems;

    bool ValidateSpell(Spell& spell) const;
};

}  // namespace quorvane
