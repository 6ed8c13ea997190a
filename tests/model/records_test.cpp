#include "model/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

using namespace std::string_literals;

// The item maps keep the byte-wise order of std::string, whatever the names hold.
TEST(NameLess, OrdersAsByteWiseStringCompare) {
    const std::vector<std::string> names = {
        "", "A", "B", "a", "Age", "AgeType", "Age_days", "GateTriggerField", "GateTriggerPos", "GateTriggerPosX",
        "SpellEpiDurValue", "SpellExcessBeddays", "SpellReportingEpiDur", "12345678", "123456789", "1234567",
        "A\0"s, "A\0\0"s, "A\0B"s, "\0"s, "\0\0\0\0\0\0\0\0\0"s, "\xff", "\x80zz", "abcdefgh\xff", "abcdefgh",
        "abcdefghijklmnop", "abcdefghijklmnoq", "abcdefghijklmnopq", "abcdefghijklmnop\0"s};
    const NameLess less;
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_EQ(less(a, b), a < b) << testing::PrintToString(a) << " " << testing::PrintToString(b);
}

TEST(ItemRecord, AccessFindsWhatItInsertedAndKeepsReferences) {
    ItemRecord record;
    std::string& pos = record.Item("GateTriggerPos");
    pos = "3";
    record.Item("GateTriggerField") = "Procedure";
    for (int i = 0; i < 100; ++i) record.Item("Item" + std::to_string(i));
    EXPECT_EQ(&record.Item("GateTriggerPos"), &pos);
    EXPECT_EQ(pos, "3");
    EXPECT_EQ(*record.FindItem("GateTriggerField"), "Procedure");
    EXPECT_EQ(record.FindItem("GateTrigger"), nullptr);
    EXPECT_EQ(record.items.size(), 102u);
}

}  // namespace
}  // namespace quorvane
