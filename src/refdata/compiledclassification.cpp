#include "refdata/compiledclassification.h"

#include <algorithm>

namespace quorvane {

const CompiledClassification::Fact* CompiledClassification::FindOverflowFact(const CodeRecord& record,
                                                                             uint32_t table) const {
    const Fact* first = overflow_.data() + record.overflow;
    const Fact* last = first + (record.factCount - CodeRecord::kInlineFacts);
    const Fact* found =
        std::lower_bound(first, last, table, [](const Fact& fact, uint32_t wanted) { return fact.table < wanted; });
    return found != last && found->table == table ? found : nullptr;
}

}  // namespace quorvane
