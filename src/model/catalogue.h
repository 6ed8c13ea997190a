#pragma once
// The data item names the system knows, and whether each is single-valued or an array.

#include <string_view>

#include "model/itemnames.h"

namespace quorvane {

enum class ItemKind : int { Unknown = 0, Single = 1, Array = 2 };

// Kind of a data item name; Unknown for names outside the catalogue.
ItemKind KindOf(const ItemName& name);
ItemKind KindOf(std::string_view name);

}  // namespace quorvane
