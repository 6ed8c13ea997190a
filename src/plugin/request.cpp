#include "plugin/request.h"

#include <cstddef>
#include <optional>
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
// A usual request's copy and its records fit; with everything else a call takes, this keeps the call
// well within 32 KB of the caller's stack.
constexpr size_t kRequestBufferSize = 16 * 1024;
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

// Nothing when the request nests too deep for `parser`. Never inlined: the second call for a deep
// request reuses the first one's stack instead of adding to it.
[[gnu::noinline]] std::optional<int32_t> Respond(const ModeRegistry& registry, const char* request, char* buffer,
                                                 uint64_t capacity, Parser parser, Trace* trace) {
    const bool explained = trace != nullptr;
    if (request == nullptr) return WriteEmptyObject(buffer, capacity);

    // The copy of the request that the records' texts point into, and the records, fit in a buffer
    // on the stack for a usual request; only large ones take memory from the heap. The scope is opened
    // before the spell, so the spell's records are gone before their memory is.
    alignas(std::max_align_t) char requestBuffer[kRequestBufferSize];
    RequestMemoryScope memory(requestBuffer, sizeof requestBuffer);
    RequestText text(request, RecordMemory());
    RequestRoot root(RecordMemory());
    Spell spell;
    // A root that is not an object, or a "Group" that is not a text, names no request at all. A
    // missing "Spell", or one that is not an object, is an empty spell.
    const ReadResult read = ReadRequest(text, root, spell, parser);
    if (read == ReadResult::TooDeep) return std::nullopt;
    if (read == ReadResult::NotJson || !root.isObject || !root.groupIsText) return WriteEmptyObject(buffer, capacity);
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

// A request nested too deep for the recursive parser is read again, from the start, by the iterative one.
int32_t RespondAtAnyDepth(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity,
                          Trace* trace) {
    if (const auto result = Respond(registry, request, buffer, capacity, Parser::Recursive, trace)) return *result;
    return *Respond(registry, request, buffer, capacity, Parser::Iterative, trace);
}

}  // namespace

int32_t ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity) {
    if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
    try {
        return RespondAtAnyDepth(registry, request, buffer, capacity, nullptr);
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
        return RespondAtAnyDepth(registry, request, buffer, capacity, &trace);
    } catch (...) {
        return WriteEmptyObject(buffer, capacity);
    }
}

}  // namespace quorvane
