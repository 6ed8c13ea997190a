#pragma once
// The data item names the code itself reads and writes, and the catalogue's, each with a fixed slot in
// every record: reaching one of them by its constant below (`item::HRG`) takes neither a hash nor a
// probe. Any other name, and any name met as text, is resolved once to an ItemName.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/itemname.h"
#include "base/namehash.h"
#include "base/shortbytes.h"

namespace quorvane {

// The catalogue's single items, then the working items some modes write, then the catalogue's arrays.
// clang-format off
#define QUORVANE_CATALOGUE_SINGLE_ITEMS(X)                                                                      \
    X(HRG) X(ALT_HRG) X(GroupingMethodFlag) X(DGVP) X(Loopback1) X(Loopback2) X(Loopback3) X(Id) X(Age) X(SEX)      \
    X(RenalMod) X(RenalSite) X(RenalAccess) X(HBV) X(HCV) X(HIV) X(MAINSPEF) X(TRETSPEF) X(FIRSTATT) X(AEPatGroup) \
    X(ACC_CCUF) X(BCSD) X(ACSD) X(BRSD) X(ARSD) X(RSD) X(NSD) X(DSD) X(LSD) X(CCL2D) X(CCL3D) X(CC_Start_Date)     \
    X(CC_Discharge_Date) X(Calc_CC_Days) X(Flag) X(PCC_CCUF) X(PerWt) X(PerWtBand) X(GestLen) X(Age_days)         \
    X(NCC_CCUF) X(CCDate) X(DISDATE) X(EpiCount) X(ADMISORC) X(ADMIMETH) X(CLASSPAT) X(CRITICALCAREDAYS) X(DISDEST) \
    X(DISMETH) X(EpiDur) X(REHABILITATIONDAYS) X(NEOCARE) X(PBC) X(SPCDAYS) X(SpellReportFlag) X(PDiag) X(SDiag)   \
    X(AgeType) X(AdmiType) X(AdmiTypeNE) X(PSSCLASSPAT) X(PSSAge) X(PROCODET) X(ReportingEpiDur) X(Trimpoint)       \
    X(ExcessBeddays) X(SpellReportingEpiDur) X(SpellTrimpoint) X(SpellExcessBeddays) X(EpiDurV) X(EpiDurValue)     \
    X(SpellEpiDurValue)

#define QUORVANE_WORKING_ITEMS(X)                                                                                \
    X(BurnHRG) X(DiagHRG) X(DomCC) X(DomTraumaProcedure) X(ExceptHRG) X(GateTriggerField) X(GateTriggerPos)         \
    X(HRG_ERROR) X(PINV) X(PTRE) X(ProcHRG) X(TraumaHRG)

#define QUORVANE_ARRAY_ITEMS(X)                                                                                   \
    X(UnbundledHRG) X(Procedure) X(ProcedureOld) X(CCAC) X(RenalBBV) X(Treat) X(Invest) X(ACCDays) X(Diagnosis)    \
    X(DiagnosisCC) X(EpiDurArray) X(SSC) X(SpellSSC) X(BP)
// clang-format on

#define QUORVANE_SINGLE_ITEMS(X) QUORVANE_CATALOGUE_SINGLE_ITEMS(X) QUORVANE_WORKING_ITEMS(X)

// Slots in the order of the lists: the catalogue's single items, the working items, the arrays.
enum KnownSlot : uint16_t {
#define QUORVANE_SLOT(name) kSlot_##name,
    QUORVANE_SINGLE_ITEMS(QUORVANE_SLOT) QUORVANE_ARRAY_ITEMS(QUORVANE_SLOT)
#undef QUORVANE_SLOT
};
#define QUORVANE_COUNT(name) +1
inline constexpr uint16_t kCatalogueSingleSlotEnd = 0 QUORVANE_CATALOGUE_SINGLE_ITEMS(QUORVANE_COUNT);
inline constexpr uint16_t kSingleSlotEnd = kCatalogueSingleSlotEnd + (0 QUORVANE_WORKING_ITEMS(QUORVANE_COUNT));
inline constexpr uint16_t kKnownSlotEnd = kSingleSlotEnd + (0 QUORVANE_ARRAY_ITEMS(QUORVANE_COUNT));
#undef QUORVANE_COUNT
namespace item {
#define QUORVANE_NAME(name) inline constexpr ItemName name{#name, 0, kSlot_##name};
QUORVANE_SINGLE_ITEMS(QUORVANE_NAME)
QUORVANE_ARRAY_ITEMS(QUORVANE_NAME)
#undef QUORVANE_NAME
}  // namespace item

// The text of each slot. Constant, so that names resolved while other files' statics are built find
// it filled.
inline constexpr std::string_view kSlotNames[kKnownSlotEnd] = {
#define QUORVANE_TEXT(name) #name,
    QUORVANE_SINGLE_ITEMS(QUORVANE_TEXT) QUORVANE_ARRAY_ITEMS(QUORVANE_TEXT)
#undef QUORVANE_TEXT
};

// The names above by their text: open addressing, at most a quarter full, read-only once built.
class SlotIndex {
public:
    static const SlotIndex& Get() {
        static const SlotIndex index;
        return index;
    }

    ItemName Resolve(std::string_view text) const {
        const uint32_t hash = NameHash(text);
        for (uint32_t i = hash & kMask;; i = (i + 1) & kMask) {
            const Entry& entry = entries_[i];
            if (entry.slot == kNoSlot) return ItemName{text, hash, kNoSlot};
            if (entry.hash == hash && entry.size == text.size() && SameBytes(entry.text, text.data(), text.size()))
                return ItemName{std::string_view(entry.text, entry.size), hash, entry.slot};
        }
    }

private:
    SlotIndex();

    struct Entry {
        uint32_t hash = 0;
        uint16_t slot = kNoSlot;
        uint16_t size = 0;
        const char* text = nullptr;
    };
    static constexpr uint32_t kSize = 512;
    static_assert(4 * kKnownSlotEnd <= kSize);
    static constexpr uint32_t kMask = kSize - 1;
    std::array<Entry, kSize> entries_{};
};

// `text` with its hash and, when it is one of the names above, its slot and that slot's text (which
// lives for the whole process).
inline ItemName ResolveItemName(std::string_view text) { return SlotIndex::Get().Resolve(text); }

// The slots [Begin, End) of the names above, kept in place by a record's store (see namedvalues.h).
template <uint16_t Begin, uint16_t End>
struct KnownSlots {
    static constexpr uint16_t kBegin = Begin;
    static constexpr uint16_t kEnd = End;
    static ItemName Resolve(std::string_view text) { return ResolveItemName(text); }
    static std::string_view Text(uint16_t slot) { return kSlotNames[slot]; }
};

// A name resolved ahead, for a holder that keeps the name's text itself, in a string that may move:
// the ItemName is made again from that text where it is used.
struct NameKey {
    uint32_t hash = 0;
    uint16_t slot = kNoSlot;

    static NameKey Of(const ItemName& name) { return NameKey{name.hash, name.slot}; }
    ItemName For(std::string_view text) const { return ItemName{text, hash, slot}; }
};

}  // namespace quorvane
