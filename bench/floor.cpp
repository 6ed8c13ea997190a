#include "bench/floor.h"

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <memory_resource>

#include "plugin/requesttext.h"

namespace quorvane::bench {
namespace {

using Document =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>;

// Writes into a fixed buffer as the plug-in's own sink does.
struct BufferSink {
    using Ch = char;
    char* data;
    size_t capacity;
    size_t count = 0;
    void Put(char c) {
        if (count < capacity) data[count] = c;
        ++count;
    }
    void Flush() {}
};

}  // namespace

size_t Floor(const std::string& request, size_t length, const std::string& filler, std::vector<char>& buffer) {
    // As the plug-in parses a usual request and writes, but into a tree: recursively, the texts decoded
    // in place in a copy of the request, and the copy, the tree, the parser's stacks and the writer's
    // levels in buffers on the stack.
    alignas(std::max_align_t) char textBuffer[8 * 1024];
    std::pmr::monotonic_buffer_resource textMemory(textBuffer, sizeof textBuffer);
    quorvane::RequestText text(request.c_str(), &textMemory);
    char treeBuffer[8 * 1024];
    rapidjson::MemoryPoolAllocator<> treeAllocator(treeBuffer, sizeof treeBuffer);
    alignas(std::max_align_t) char stackBuffer[8 * 1024];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackBuffer, sizeof stackBuffer);
    Document doc(&treeAllocator, 2 * 1024, &stackAllocator);
    doc.ParseInsitu(text.Get());
    BufferSink out{buffer.data(), buffer.size()};
    alignas(std::max_align_t) char levelBuffer[1024];
    rapidjson::MemoryPoolAllocator<> levelAllocator(levelBuffer, sizeof levelBuffer);
    rapidjson::Writer<BufferSink, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> writer(
        out, &levelAllocator);
    writer.StartObject();
    writer.Key("R");
    // {"R":"..."} plus the terminator is 8 bytes around the text.
    writer.String(filler.data(), static_cast<rapidjson::SizeType>(length > 8 ? length - 8 : 0));
    writer.EndObject();
    out.Put('\0');
    return out.count;
}

}  // namespace quorvane::bench
