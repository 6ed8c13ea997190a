#include "model/records.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using namespace std::string_literals;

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

// Names that differ only past a NUL, in case or in length are different items.
TEST(ItemRecord, NamesAreComparedByteForByte) {
    const std::vector<std::string> names = {"", "A", "a", "A\0"s, "A\0\0"s, "\0"s, "\xff", "Age", "AgeType",
                                            "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmnop\0"s};
    ItemRecord record;
    for (size_t i = 0; i < names.size(); ++i) record.Item(names[i]) = std::to_string(i);
    ASSERT_EQ(record.items.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(*record.FindItem(names[i]), std::to_string(i));
    EXPECT_EQ(record.FindItem("A\0\0\0"s), nullptr);
}

// A borrowed name is the caller's text itself; a copy of the store, which may outlive that text,
// holds its own.
TEST(NamedValues, ABorrowedNameIsNotCopiedButACopyOfTheStoreOwnsIt) {
    std::string text = "Procedure";
    NamedValues<std::string, 2> store;
    const std::string_view name = text;
    EXPECT_TRUE(store.try_emplace_borrowed(name, "P1").second);
    EXPECT_FALSE(store.try_emplace(name, "P2").second);
    const NamedValues<std::string, 2> copy = store;
    store.ForEach([&](std::string_view stored, const std::string&) { EXPECT_EQ(stored.data(), text.data()); });
    text.assign("Xrocedure");
    EXPECT_EQ(store.find("Procedure"), nullptr);
    ASSERT_NE(copy.find("Procedure"), nullptr);
    EXPECT_EQ(*copy.find("Procedure"), "P1");
}

// Random inserts and erases against a std::map model: every name stays findable exactly while present,
// and references to values survive growth of the index and of the entry chunks.
TEST(NamedValues, MatchesAnOrderedMapUnderInsertAndErase) {
    std::mt19937 random(7);
    NamedValues<std::string, 2> store;
    std::map<std::string, std::string> model;
    std::map<std::string, const std::string*> addresses;
    for (int step = 0; step < 20000; ++step) {
        const std::string name = "N" + std::to_string(random() % 700);
        if (random() % 3 == 0) {
            EXPECT_EQ(store.erase(name), model.erase(name));
            addresses.erase(name);
        } else {
            const auto [value, inserted] = store.try_emplace(name, std::to_string(step));
            EXPECT_EQ(inserted, model.try_emplace(name, std::to_string(step)).second);
            if (inserted) addresses[name] = value;
            EXPECT_EQ(addresses[name], value);
        }
        ASSERT_EQ(store.size(), model.size());
    }
    for (int i = 0; i < 700; ++i) {
        const std::string name = "N" + std::to_string(i);
        const auto it = model.find(name);
        const std::string* found = store.find(name);
        ASSERT_EQ(found != nullptr, it != model.end()) << name;
        if (found != nullptr) {
            EXPECT_EQ(*found, it->second);
            EXPECT_EQ(found, addresses[name]);
        }
    }
    const auto copy = store;
    EXPECT_EQ(copy, store);
    EXPECT_NE(&*copy.find(model.begin()->first), &*store.find(model.begin()->first));
}

}  // namespace
}  // namespace quorvane
