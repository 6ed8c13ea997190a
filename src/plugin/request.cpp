#include "plugin/request.h"

#include <rapidjson/allocators.h>

#include <cstddef>
#include <string_view>

#include "base/requestmemory.h"
#include "model/messages.h"
#include "model/trace.h"
#include "plugin/requestreader.h"
#include "plugin/requesttext.h"
#include "plugin/responsesink.h"
#include "plugin/responsewriter.h"

namespace quorvane {
namespace {

constexpr uint64_t kMinimumCapacity = 256;
constexpr size_t kRecordBufferSize = 32 * 1024;
constexpr size_t kParseStackBufferSize = 8 * 1024;
constexpr std::string_view kUnknownMethod = "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr std::string_view kInternalError = "Internal grouping processor error";

GroupingError PluginError(std::string_view text) {
    return MakeError("PLUGIN", text, MessageCode::CustomText, ErrorSection::Episode);
}

// The answer to what is no request, or when memory ran out; an explanation has no object to extend then,
// so that hosts tell "no request" by `{}` from either export.
int32_t WriteEmptyObject(char* buffer, uint64_t capacity) {
    ResponseSink sink(buffer, capacity);
    sink.Put('{');
    sink.Put('}');
    sink.Terminate();
    return sink.Result();
}

// A mode may fail by its result or by any exception; both give the internal-error response.
bool Group(const IModeProcessor& mode, Spell& spell) {
    try {
        return mode.GroupSpell(spell);
    } catch (...) {
        return false;
    }
}

int32_t Respond(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity, Trace* trace) {
    const bool explained = trace != nullptr;
    if (request == nullptr) return WriteEmptyObject(buffer, capacity);

    // The parser's working stack, the records and the copy of the request that their texts point
    // into fit in buffers on the stack for a usual request; only large ones take memory from the heap.
    RequestText text(request);
    alignas(std::max_align_t) char stackBuffer[kParseStackBufferSize];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    // Opened before the spell, so the spell's records are gone before their memory is.
    alignas(std::max_align_t) char recordBuffer[kRecordBufferSize];
    RequestMemoryScope recordMemory(recordBuffer, sizeof recordBuffer);
    RequestRoot root(RecordMemory());
    Spell spell;
    // A root that is not an object, or a "Group" that is not a text, names no request at all. A
    // missing "Spell", or one that is not an object, is an empty spell.
    if (!ReadRequest(text, stackAllocator, root, spell) || !root.isObject || !root.groupIsText)
        return WriteEmptyObject(buffer, capacity);
    if (explained) trace->Attach(spell);

    // "MaxErrors" is accepted and limits nothing.
    const IModeProcessor* mode = registry.Find(root.group);
    ResponseItems items;
    bool grouped = false;
    if (mode == nullptr) {
        spell.AddError(PluginError(kUnknownMethod));
    } else {
        items.spellFields = mode->GetOutputSpellFields();
        items.episodeFields = mode->GetOutputEpisodeFields();
        items.extraSpellItems = root.ExtraSpellItems();
        items.extraEpisodeItems = root.ExtraEpisodeItems();
        grouped = Group(*mode, spell);
        if (!grouped) spell.AddError(PluginError(kInternalError));
    }
    if (explained && !grouped) trace->Discard();

    ResponseSink sink(buffer, capacity);
    JsonWriter writer(sink);
    WriteResponse(writer, spell, grouped ? &items : nullptr, trace);
    sink.Terminate();
    return sink.Result();
}

}  // namespace

int32_t ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity) {
    if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
    try {
        return Respond(registry, request, buffer, capacity, nullptr);
    } catch (...) {
        // Out of memory while reading the request or writing the answer: nothing may reach the host.
        return WriteEmptyObject(buffer, capacity);
    }
}

int32_t ExplainRequest(const ModeRegistry& registry, const std::vector<TriggerOrigin>& origins, const char* request,
                       char* buffer, uint64_t capacity) {
    if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
    try {
        Trace trace(origins);
        return Respond(registry, request, buffer, capacity, &trace);
    } catch (...) {
        return WriteEmptyObject(buffer, capacity);
    }
}

}  // namespace quorvane
