#include "model/records.h"

#include <gtest/gtest.h>

#include <map>
#include <memory_resource>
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
    const std::vector<std::string> names = {"",
                                            "A",
                                            "a",
                                            "A\0"s,
                                            "A\0\0"s,
                                            "\0"s,
                                            "\xff",
                                            "Age",
                                            "AgeType",
                                            "abcdefghijklmnop",
                                            "abcdefghijklmnopq",
                                            "abcdefghijklmnop\0"s};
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
    EXPECT_TRUE(store.try_emplace_borrowed(ItemName{name, NameHash(name)}, "P1").second);
    EXPECT_FALSE(store.try_emplace(name, "P2").second);
    const NamedValues<std::string, 2> copy = store;
    store.ForEach([&](std::string_view stored, const std::string&) { EXPECT_EQ(stored.data(), text.data()); });
    text.assign("Xrocedure");
    EXPECT_EQ(store.find("Procedure"), nullptr);
    ASSERT_NE(copy.find("Procedure"), nullptr);
    EXPECT_EQ(*copy.find("Procedure"), "P1");
}

// Random inserts and erases against a std::map model: every name stays findable exactly while present,
// whether it is reached by its text or resolved ahead, and references to values survive growth of the
// index and of the entry chunks. The names are made-up ones and every name with a fixed slot.
template <class Store>
void CheckAgainstOrderedMap() {
    std::vector<std::string> names;
    for (int i = 0; i < 700; ++i) names.push_back("N" + std::to_string(i));
    for (std::string_view name : kSlotNames)
        if (!name.empty()) names.emplace_back(name);
    std::mt19937 random(7);
    Store store;
    std::map<std::string, std::string> model;
    std::map<std::string, const std::string*> addresses;
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = names[random() % names.size()];
        const bool resolved = random() % 2 == 0;
        if (random() % 3 == 0) {
            EXPECT_EQ(store.erase(name), model.erase(name));
            addresses.erase(name);
        } else {
            const auto [value, inserted] = resolved ? store.try_emplace(ResolveItemName(name), std::to_string(step))
                                                    : store.try_emplace(name, std::to_string(step));
            EXPECT_EQ(inserted, model.try_emplace(name, std::to_string(step)).second);
            if (inserted) addresses[name] = value;
            EXPECT_EQ(addresses[name], value);
        }
        ASSERT_EQ(store.size(), model.size());
    }
    for (const std::string& name : names) {
        const auto it = model.find(name);
        const std::string* found = store.find(name);
        ASSERT_EQ(found != nullptr, it != model.end()) << name;
        EXPECT_EQ(store.find(ResolveItemName(name)), found) << name;
        if (found != nullptr) {
            EXPECT_EQ(*found, it->second);
            EXPECT_EQ(found, addresses[name]);
        }
    }
    const auto copy = store;
    EXPECT_EQ(copy, store);
    EXPECT_NE(&*copy.find(model.begin()->first), &*store.find(model.begin()->first));
    // A copy is walked in the same order as its source.
    std::vector<std::string_view> order, copiedOrder;
    store.ForEach([&](std::string_view name, const std::string&) { order.push_back(name); });
    copy.ForEach([&](std::string_view name, const std::string&) { copiedOrder.push_back(name); });
    EXPECT_EQ(order, copiedOrder);
}

TEST(NamedValues, MatchesAnOrderedMapUnderInsertAndErase) {
    CheckAgainstOrderedMap<NamedValues<std::string, 2>>();
    CheckAgainstOrderedMap<ItemMap>();
}

// Counts its live instances, so that a value destroyed twice or never shows.
struct Counted {
    static inline int live = 0;
    int value = 0;
    Counted() { ++live; }
    explicit Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

// Values with a slot and without one, through erase and refill, copy, move within a memory and
// across memories, and clear: each is built and destroyed once.
TEST(NamedValues, BuildsAndDestroysEachValueOnce) {
    using Store = NamedValues<Counted, 2, KnownSlots<0, kSingleSlotEnd>>;
    std::pmr::monotonic_buffer_resource arena;
    {
        Store a(&arena);
        a.try_emplace(item::HRG, 1);
        a.try_emplace(item::Age, 2);
        a.try_emplace("NoSlot", 3);
        EXPECT_EQ(Counted::live, 3);
        EXPECT_EQ(a.erase("Age"), 1u);
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(a.find(item::Age), nullptr);
        a.try_emplace(item::Age, 4);
        Store copy = a;
        Store moved(std::move(copy));
        EXPECT_EQ(Counted::live, 6);
        Store other(std::pmr::new_delete_resource());
        other = std::move(a);  // another memory: the values are copied
        EXPECT_EQ(Counted::live, 9);
        ASSERT_NE(other.find(item::Age), nullptr);
        EXPECT_EQ(other.find(item::Age)->value, 4);
        EXPECT_EQ(other.find("NoSlot")->value, 3);
        EXPECT_EQ(moved.find(item::HRG)->value, 1);
        moved.clear();
        EXPECT_EQ(Counted::live, 6);
        EXPECT_EQ(moved.find(item::HRG), nullptr);
    }
    EXPECT_EQ(Counted::live, 0);
}

// A name constant, its text and the name resolved from its text reach one item; items with a slot come
// first, the others in the order they were added.
TEST(ItemRecord, ANameWithASlotIsOneItemHoweverItIsNamed) {
    ItemRecord record;
    record.Item("Z") = "z";
    record.Item(item::HRG) = "AA01A";
    record.Item("A") = "a";
    EXPECT_EQ(record.FindItem("HRG"), &record.Item(item::HRG));
    EXPECT_EQ(record.FindItem(ResolveItemName("HRG")), &record.Item(item::HRG));
    EXPECT_FALSE(record.items.try_emplace("HRG", "other").second);
    EXPECT_EQ(record.items.size(), 3u);
    std::vector<std::string_view> order;
    record.items.ForEach([&](std::string_view name, const std::string&) { order.push_back(name); });
    EXPECT_EQ(order, (std::vector<std::string_view>{"HRG", "Z", "A"}));
    // An array name in the single items' store has no slot there, and is an item of its own.
    record.Item(item::Procedure) = "p";
    EXPECT_EQ(*record.FindItem("Procedure"), "p");
    EXPECT_EQ(record.FindArray(item::Procedure), nullptr);
    EXPECT_EQ(record.items.erase("HRG"), 1u);
    EXPECT_EQ(record.FindItem(item::HRG), nullptr);
    EXPECT_TRUE(record.Item(item::HRG).empty());
}

}  // namespace
}  // namespace quorvane
