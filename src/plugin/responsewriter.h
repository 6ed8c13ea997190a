#pragma once
// Writes the grouping response of one spell.

#include <rapidjson/document.h>

#include "model/records.h"
#include "plugin/imodeprocessor.h"
#include "plugin/responsesink.h"

namespace quorvane {

// What a grouped spell writes besides "Success", "Errors" and the episodes' "Id"; each part may be
// null. The extra item lists are the request's arrays; their elements that are not texts are skipped.
struct ResponseItems {
    const FieldList* spellFields = nullptr;
    const FieldList* episodeFields = nullptr;
    const rapidjson::Value* extraSpellItems = nullptr;
    const rapidjson::Value* extraEpisodeItems = nullptr;
};

// The whole response object. `items` null: nothing was grouped, so no output items are written.
void WriteResponse(JsonWriter& writer, const Spell& spell, const ResponseItems* items);

}  // namespace quorvane
