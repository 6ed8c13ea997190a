#pragma once
// The interface every grouping mode implements.

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"
#include "modes/common/fieldlist.h"
#include "refdata/referencedata.h"

namespace quorvane {

class IModeProcessor {
public:
    virtual ~IModeProcessor() = default;
    virtual const char* GetCode() const = 0;
    virtual const char* GetDescription() const = 0;
    // Takes references into `data`, rebuilds validators and the four field lists afresh.
    virtual bool Prepare(const ReferenceData& data) = 0;
    // Groups one spell in place. Const: after Prepare a mode is shared read-only between threads.
    virtual bool GroupSpell(Spell& spell) const = 0;
    // Null means an absent list.
    virtual const FieldList* GetOutputSpellFields() const = 0;
    virtual const FieldList* GetOutputEpisodeFields() const = 0;
    virtual const FieldList* GetInputSpellFields() const = 0;
    virtual const FieldList* GetInputEpisodeFields() const = 0;
    virtual int32_t GetMaxEpisodes() const = 0;
    virtual bool GetHideSpellOutput() const = 0;
};

// The four field lists every mode owns, filled by its Prepare.
struct ModeFieldLists {
    FieldList inputSpell;
    FieldList inputEpisode;
    FieldList outputSpell;
    FieldList outputEpisode;

    void Clear() {
        inputSpell.clear();
        inputEpisode.clear();
        outputSpell.clear();
        outputEpisode.clear();
    }
};

}  // namespace quorvane

namespace quorvane {

// Holds the field lists and answers the four list slots; modes derive from it.
class ModeProcessor : public IModeProcessor {
public:
    const FieldList* GetOutputSpellFields() const override { return &fields_.outputSpell; }
    const FieldList* GetOutputEpisodeFields() const override { return &fields_.outputEpisode; }
    const FieldList* GetInputSpellFields() const override { return &fields_.inputSpell; }
    const FieldList* GetInputEpisodeFields() const override { return &fields_.inputEpisode; }

protected:
    ModeFieldLists fields_;
};

}  // namespace quorvane
