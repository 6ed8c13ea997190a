#pragma once
// A mode's list of data item names, each with its catalogue kind and resolved (see itemnames.h) when
// the list is filled, so that writing a response neither looks a name up in the catalogue nor hashes it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/itemnames.h"

namespace quorvane {

class FieldList {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    FieldList() = default;
    FieldList(std::initializer_list<std::string_view> names) { assign(names.begin(), names.end()); }
    FieldList& operator=(std::initializer_list<std::string_view> names) {
        assign(names.begin(), names.end());
        return *this;
    }

    template <typename It>
    void assign(It first, It last) {
        clear();
        for (; first != last; ++first) push_back(*first);
    }
    void push_back(std::string_view name) {
        const ItemName resolved = ResolveItemName(name);
        names_.emplace_back(name);
        kinds_.push_back(KindOf(resolved));
        keys_.push_back(NameKey::Of(resolved));
    }
    void clear() {
        names_.clear();
        kinds_.clear();
        keys_.clear();
    }

    bool empty() const { return names_.empty(); }
    size_t size() const { return names_.size(); }
    const_iterator begin() const { return names_.begin(); }
    const_iterator end() const { return names_.end(); }
    const std::string& operator[](size_t i) const { return names_[i]; }
    ItemKind KindAt(size_t i) const { return kinds_[i]; }
    ItemName NameAt(size_t i) const { return keys_[i].For(names_[i]); }

    friend bool operator==(const FieldList& a, const FieldList& b) { return a.names_ == b.names_; }
    friend bool operator!=(const FieldList& a, const FieldList& b) { return !(a == b); }

private:
    std::vector<std::string> names_;
    std::vector<ItemKind> kinds_;  // kinds_[i] is the kind of names_[i]
    std::vector<NameKey> keys_;
};

}  // namespace quorvane
