#pragma once
// A mode whose lists, preparation result and grouping a test sets directly.

#include <functional>
#include <string>

#include "modes/common/imodeprocessor.h"

namespace quorvane::testing {

class FakeMode : public ModeProcessor {
public:
    explicit FakeMode(const char* code, const char* description = "", int32_t maxEpisodes = 1, bool hide = true)
        : code_(code), description_(description), maxEpisodes_(maxEpisodes), hide_(hide) {}

    const char* GetCode() const override { return code_; }
    const char* GetDescription() const override { return description_; }
    bool Prepare(const ReferenceData&) override {
        ++prepareCalls;
        return prepareResult;
    }
    bool GroupSpell(Spell& spell) const override { return group(spell); }
    const FieldList* GetOutputSpellFields() const override { return listsAbsent ? nullptr : &fields_.outputSpell; }
    const FieldList* GetOutputEpisodeFields() const override { return listsAbsent ? nullptr : &fields_.outputEpisode; }
    const FieldList* GetInputEpisodeFields() const override { return listsAbsent ? nullptr : &fields_.inputEpisode; }
    int32_t GetMaxEpisodes() const override { return maxEpisodes_; }
    bool GetHideSpellOutput() const override { return hide_; }

    ModeFieldLists& Fields() { return fields_; }

    std::function<bool(Spell&)> group = [](Spell&) { return true; };
    bool listsAbsent = false;  // the list slots answer null
    bool prepareResult = true;
    int prepareCalls = 0;

private:
    const char* code_;
    const char* description_;
    int32_t maxEpisodes_;
    bool hide_;
};

}  // namespace quorvane::testing
