#include "base/requestmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/records.h"

namespace quorvane {
namespace {

TEST(RequestMemory, ScopesNestAndEndWithTheirBlock) {
    EXPECT_EQ(RecordMemory(), std::pmr::new_delete_resource());
    {
        char outerBuffer[256];
        RequestMemoryScope outer(outerBuffer, sizeof outerBuffer);
        std::pmr::memory_resource* outerMemory = RecordMemory();
        EXPECT_NE(outerMemory, std::pmr::new_delete_resource());
        {
            char innerBuffer[64];
            RequestMemoryScope inner(innerBuffer, sizeof innerBuffer);
            EXPECT_NE(RecordMemory(), outerMemory);
        }
        EXPECT_EQ(RecordMemory(), outerMemory);
        // Another thread has no scope open.
        std::pmr::memory_resource* seen = nullptr;
        std::thread([&seen] { seen = RecordMemory(); }).join();
        EXPECT_EQ(seen, std::pmr::new_delete_resource());
    }
    EXPECT_EQ(RecordMemory(), std::pmr::new_delete_resource());
}

// A record made outside a scope keeps allocating from the heap inside one, whether it grows, is
// copied into or has a record of the scope moved into it; copies live on the heap too. So nothing
// they hold goes with the scope.
TEST(RequestMemory, ARecordKeepsTheMemoryItWasMadeWith) {
    ItemRecord record;
    ItemRecord assigned;
    record.Item("Before") = "1";
    {
        char buffer[512];
        RequestMemoryScope scope(buffer, sizeof buffer);
        for (int i = 0; i < 200; ++i) record.Item("Item" + std::to_string(i)) = std::to_string(i);
        ItemRecord copy = record;
        EXPECT_EQ(copy.items, record.items);
        ItemRecord inside;
        inside.items = copy.items;
        inside.Item("Inside") = "2";
        assigned = std::move(inside);
        record.items.clear();
        record.Item("Again") = "3";
    }
    EXPECT_EQ(*record.FindItem("Again"), "3");
    EXPECT_EQ(record.items.size(), 1u);
    EXPECT_EQ(*assigned.FindItem("Inside"), "2");
    EXPECT_EQ(*assigned.FindItem("Item199"), "199");
    EXPECT_EQ(assigned.items.size(), 202u);
}

// Every piece is aligned as asked and none overlaps another, from the buffer first, then from blocks
// of the heap as large as the largest piece needs.
TEST(RequestArena, GivesAlignedPiecesThatDoNotOverlap) {
    alignas(64) char buffer[256];
    RequestArena arena(buffer, sizeof buffer);
    struct Piece {
        unsigned char* at;
        size_t size;
        unsigned char fill;
    };
    std::vector<Piece> pieces;
    for (size_t size : {size_t{1}, size_t{3}, size_t{8}, size_t{100}, size_t{5000}, size_t{70000}, size_t{1} << 20})
        for (size_t alignment : {size_t{1}, size_t{8}, size_t{16}, size_t{64}}) {
            auto* at = static_cast<unsigned char*>(arena.allocate(size, alignment));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % alignment, 0u) << size << " aligned to " << alignment;
            const auto fill = static_cast<unsigned char>(pieces.size());
            std::memset(at, fill, size);
            pieces.push_back({at, size, fill});
        }
    EXPECT_EQ(pieces.front().at, reinterpret_cast<unsigned char*>(buffer));
    for (const Piece& piece : pieces)
        for (size_t i = 0; i < piece.size; ++i) ASSERT_EQ(piece.at[i], piece.fill) << piece.size << " at " << i;
}

}  // namespace
}  // namespace quorvane
