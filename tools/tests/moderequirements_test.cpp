// The table `quorvane check` explains with must match what the modes really take when they prepare:
// every need listed is necessary, and together they are enough.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "modes/acc/accprocessor.h"
#include "modes/apc/apcprocessor.h"
#include "modes/em/emprocessor.h"
#include "modes/nac/nacprocessor.h"
#include "modes/ncc/nccprocessor.h"
#include "modes/nrd/renalprocessor.h"
#include "modes/pcc/pccprocessor.h"
#include "quorvane/refdata/moderequirements.h"

namespace quorvane::host {
namespace {

std::unique_ptr<IModeProcessor> MakeMode(const std::string& code) {
    if (code == "ACC") return std::make_unique<ACCProcessor>();
    if (code == "APC") return std::make_unique<APCProcessor>();
    if (code == "EM") return std::make_unique<EMProcessor>();
    if (code == "NAC") return std::make_unique<NACProcessor>();
    if (code == "NCC") return std::make_unique<NCCProcessor>();
    if (code == "NRD") return std::make_unique<RenalProcessor>();
    if (code == "PCC") return std::make_unique<PCCProcessor>();
    return nullptr;
}

// Reference data holding exactly what the table says the mode needs, all of it empty.
ReferenceData Satisfying(const ModeRequirements& mode) {
    ReferenceData data;
    for (const char* list : mode.lists) data.lists[list];
    for (const TriggerNeed& need : mode.triggers) {
        TriggerValueMap& values = data.triggers[need.table][need.field];
        if (need.value != nullptr) values[need.value];
    }
    return data;
}

// Removes the most specific part of one need: the trigger value, else the field.
void Remove(ReferenceData& data, const TriggerNeed& need) {
    TriggerFieldMap& fields = data.triggers[need.table];
    if (need.value != nullptr)
        fields[need.field].erase(need.value);
    else
        fields.erase(need.field);
}

bool Prepares(const std::string& code, const ReferenceData& data) {
    std::unique_ptr<IModeProcessor> mode = MakeMode(code);
    return mode->Prepare(data);
}

TEST(ModeRequirements, CoverTheSevenModesInRegistryOrder) {
    std::string codes;
    for (const ModeRequirements& mode : AllModeRequirements()) codes += std::string(mode.mode) + " ";
    EXPECT_EQ(codes, "ACC APC EM NAC NCC NRD PCC ");
}

TEST(ModeRequirements, AreEnoughToPrepare) {
    for (const ModeRequirements& mode : AllModeRequirements()) {
        const ReferenceData data = Satisfying(mode);
        EXPECT_TRUE(Prepares(mode.mode, data)) << mode.mode;
        EXPECT_TRUE(MissingForPrepare(mode, data).empty()) << mode.mode;
    }
}

TEST(ModeRequirements, EveryListIsNeededAndNamed) {
    for (const ModeRequirements& mode : AllModeRequirements()) {
        for (const char* list : mode.lists) {
            ReferenceData data = Satisfying(mode);
            data.lists.erase(list);
            EXPECT_FALSE(Prepares(mode.mode, data)) << mode.mode << " without list " << list;
            const std::vector<std::string> missing = MissingForPrepare(mode, data);
            ASSERT_EQ(missing.size(), 1u) << mode.mode << " without list " << list;
            EXPECT_NE(missing[0].find(std::string("\"") + list + "\""), std::string::npos) << missing[0];
        }
    }
}

TEST(ModeRequirements, EveryTriggerIsNeededAndNamed) {
    for (const ModeRequirements& mode : AllModeRequirements()) {
        for (const TriggerNeed& need : mode.triggers) {
            ReferenceData data = Satisfying(mode);
            Remove(data, need);
            const std::string what = std::string(mode.mode) + " without " + need.table + "/" + need.field +
                                     (need.value != nullptr ? std::string("/") + need.value : std::string());
            EXPECT_FALSE(Prepares(mode.mode, data)) << what;
            const std::vector<std::string> missing = MissingForPrepare(mode, data);
            ASSERT_EQ(missing.size(), 1u) << what;
            const char* named = need.value != nullptr ? need.value : need.field;
            EXPECT_NE(missing[0].find(std::string("\"") + named + "\""), std::string::npos) << missing[0];
        }
    }
}

TEST(ModeRequirements, AnOptionalTableMayBeAbsentAltogether) {
    for (const ModeRequirements& mode : AllModeRequirements()) {
        for (const TriggerNeed& need : mode.triggers) {
            if (!need.onlyIfTableExists) continue;
            ReferenceData data = Satisfying(mode);
            data.triggers.erase(need.table);
            EXPECT_TRUE(Prepares(mode.mode, data)) << mode.mode << " without " << need.table;
            EXPECT_TRUE(MissingForPrepare(mode, data).empty()) << mode.mode << " without " << need.table;
        }
    }
}

}  // namespace
}  // namespace quorvane::host
