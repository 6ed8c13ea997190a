#pragma once
// Writes the grouping response of one spell.

#include "model/records.h"
#include "model/trace.h"
#include "modes/common/imodeprocessor.h"
#include "plugin/requestreader.h"
#include "plugin/responsesink.h"

namespace quorvane {

// What a grouped spell writes besides "Success", "Errors" and the episodes' "Id"; each part may be
// null. The extra item lists are the names the request asks for.
struct ResponseItems {
    const FieldList* spellFields = nullptr;
    const FieldList* episodeFields = nullptr;
    const NameList* extraSpellItems = nullptr;
    const NameList* extraEpisodeItems = nullptr;
};

// The whole response object. `items` null: nothing was grouped, so no output items are written.
// `trace`, when not null, is written last as "Trace".
void WriteResponse(JsonWriter& writer, const Spell& spell, const ResponseItems* items, const Trace* trace);

}  // namespace quorvane
