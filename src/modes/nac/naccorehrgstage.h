#pragma once
// The core HRG of an attendance and its grouping method flag, by a fixed order of methods: the dominant
// procedure's HRG, the HRG of the highest ranked "X62" code, the default table, the attendance table.

#include "model/records.h"
#include "refdata/ruleengine.h"

namespace quorvane {

class NACCoreHrgStage {
public:
    // List "ProcHier", table "Core1" with trigger field "OPCS", table "Core5" with trigger field "Default".
    // Stops at the first one missing, keeping those found before it.
    bool Prepare(const ApproachSiteLists& approachSite, const ReferenceData& data);

    // Writes `HRG` and `GroupingMethodFlag`; a method whose table is missing is passed over.
    void Apply(ItemRecord& record) const;

private:
    bool FromX62Codes(ItemRecord& record) const;
    bool FromDefault(ItemRecord& record) const;
    static void FromAttendance(ItemRecord& record);

    const ApproachSiteLists* approachSite_ = nullptr;
    const CodeList* hierarchy_ = nullptr;
    const TriggerValueMap* procedures_ = nullptr;
    const TriggerValueMap* defaults_ = nullptr;
};

}  // namespace quorvane
