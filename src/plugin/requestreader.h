#pragma once
// Turns the "Spell" object of a request into a Spell.

#include <rapidjson/document.h>

#include "model/records.h"

namespace quorvane {

// Text members set single items, arrays add their text elements to array items, other types are
// ignored. Members named "Episodes..." hold the episodes: each object element becomes one Episode
// read by the same rules; elements that are not objects, and such members that are not arrays,
// are ignored. Room for every episode is reserved first, so no Episode moves afterwards.
void ReadSpell(const rapidjson::Value& spellObject, Spell& spell);

}  // namespace quorvane
