#include "refdata/lists.h"

#include "refdata/textlookup.h"

namespace quorvane {

const int32_t* CodeList::Find(std::string_view code) const { return FindValue(codes, code); }

bool ValidationList::Contains(std::string_view value) const { return FindText(values, value) != values.end(); }

}  // namespace quorvane
