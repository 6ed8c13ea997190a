#include "plugin/request.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string_view>

#include "model/messages.h"
#include "model/requestmemory.h"
#include "model/shortbytes.h"
#include "plugin/requestreader.h"
#include "plugin/requesttext.h"
#include "plugin/responsesink.h"
#include "plugin/responsewriter.h"

namespace quorvane {
namespace {

constexpr uint64_t kMinimumCapacity = 256;
constexpr size_t kTreeBufferSize = 8 * 1024;
constexpr size_t kRecordBufferSize = 32 * 1024;
constexpr size_t kParseStackBufferSize = 8 * 1024;
constexpr size_t kParseStackCapacity = 2 * 1024;
constexpr std::string_view kUnknownMethod = "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
constexpr std::string_view kInternalError = "Internal grouping processor error";

GroupingError PluginError(std::string_view text) {
    return MakeError("PLUGIN", text, MessageCode::CustomText, ErrorSection::Episode);
}

int32_t WriteEmptyObject(char* buffer, uint64_t capacity) {
    ResponseSink sink(buffer, capacity);
    sink.Put('{');
    sink.Put('}');
    sink.Terminate();
    return sink.Result();
}

using RequestDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>;

// The members of the request's root that the protocol reads, each the first of its name; found in
// one pass over the root.
struct RootMembers {
    const rapidjson::Value* group = nullptr;
    const rapidjson::Value* spell = nullptr;
    const rapidjson::Value* extraSpellItems = nullptr;
    const rapidjson::Value* extraEpisodeItems = nullptr;
};

bool Named(const rapidjson::Value& name, std::string_view text) {
    return name.GetStringLength() == text.size() && SameBytes(name.GetString(), text.data(), text.size());
}

RootMembers FindRootMembers(const rapidjson::Value& root) {
    RootMembers found;
    for (const auto& member : root.GetObject()) {
        const rapidjson::Value** slot = Named(member.name, "Group")               ? &found.group
                                        : Named(member.name, "Spell")             ? &found.spell
                                        : Named(member.name, "ExtraSpellItems")   ? &found.extraSpellItems
                                        : Named(member.name, "ExtraEpisodeItems") ? &found.extraEpisodeItems
                                                                                  : nullptr;
        if (slot != nullptr && *slot == nullptr) *slot = &member.value;
    }
    return found;
}

const rapidjson::Value* ArrayOrNull(const rapidjson::Value* value) {
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// A mode may fail by its result or by any exception; both give the internal-error response.
bool Group(const IModeProcessor& mode, Spell& spell) {
    try {
        return mode.GroupSpell(spell);
    } catch (...) {
        return false;
    }
}

int32_t Respond(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity) {
    if (request == nullptr) return WriteEmptyObject(buffer, capacity);

    // Iterative parsing keeps deep nesting off the call stack; the pool allocator frees the tree
    // without walking it. The tree of a usual request fits in a buffer on the stack, so only large
    // requests take memory from the heap for it. The texts the tree points to outlive it.
    RequestText text(request);
    char treeBuffer[kTreeBufferSize];
    rapidjson::MemoryPoolAllocator<> treeAllocator(treeBuffer, sizeof treeBuffer);
    // So are the parser's working stacks.
    alignas(std::max_align_t) char stackBuffer[kParseStackBufferSize];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    RequestDocument document(&treeAllocator, kParseStackCapacity, &stackAllocator);
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text.Get());
    // A root that is not an object, or a "Group" that is not a text, names no request at all.
    if (document.HasParseError() || !document.IsObject()) return WriteEmptyObject(buffer, capacity);
    const RootMembers root = FindRootMembers(document);
    const rapidjson::Value* group = root.group;
    if (group == nullptr || !group->IsString()) return WriteEmptyObject(buffer, capacity);

    // "MaxErrors" is accepted and limits nothing.
    const IModeProcessor* mode = registry.Find({group->GetString(), group->GetStringLength()});
    // Opened before the spell, so the spell's records are gone before their memory is. The records of
    // a usual request fit in the buffer on the stack.
    alignas(std::max_align_t) char recordBuffer[kRecordBufferSize];
    RequestMemoryScope recordMemory(recordBuffer, sizeof recordBuffer);
    Spell spell;
    // A missing "Spell", or one that is not an object, is an empty spell.
    if (root.spell != nullptr && root.spell->IsObject()) ReadSpell(*root.spell, spell);

    ResponseItems items;
    bool grouped = false;
    if (mode == nullptr) {
        spell.AddError(PluginError(kUnknownMethod));
    } else {
        items.spellFields = mode->GetOutputSpellFields();
        items.episodeFields = mode->GetOutputEpisodeFields();
        items.extraSpellItems = ArrayOrNull(root.extraSpellItems);
        items.extraEpisodeItems = ArrayOrNull(root.extraEpisodeItems);
        grouped = Group(*mode, spell);
        if (!grouped) spell.AddError(PluginError(kInternalError));
    }

    ResponseSink sink(buffer, capacity);
    JsonWriter writer(sink);
    WriteResponse(writer, spell, grouped ? &items : nullptr);
    sink.Terminate();
    return sink.Result();
}

}  // namespace

int32_t ProcessRequest(const ModeRegistry& registry, const char* request, char* buffer, uint64_t capacity) {
    if (buffer == nullptr || capacity < kMinimumCapacity) return 0;
    try {
        return Respond(registry, request, buffer, capacity);
    } catch (...) {
        // Out of memory while reading the request or writing the answer: nothing may reach the host.
        return WriteEmptyObject(buffer, capacity);
    }
}

}  // namespace quorvane
