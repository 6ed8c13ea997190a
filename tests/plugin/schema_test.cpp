#include "plugin/schema.h"

#include <gtest/gtest.h>

#include <string>

#include "fakemode.h"

namespace quorvane {
namespace {

using testing::FakeMode;

const std::string kHeader = R"j({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[)j";
const std::string kFooter = "]}}";

std::string Schema(const ModeRegistry& registry) {
    std::string buffer(1 << 14, 'x');
    const int32_t result = WriteSchema(registry, buffer.data(), buffer.size());
    const std::string text = buffer.c_str();
    EXPECT_EQ(result, static_cast<int32_t>(text.size() + 1));
    return text;
}

TEST(Schema, WithoutRegisteredModesHasAnEmptyModeList) { EXPECT_EQ(Schema(ModeRegistry()), kHeader + kFooter); }

TEST(Schema, ModesInFixedOrderWithTheirFieldsTypesAndAttributes) {
    FakeMode apc("APC", "Admitted Patient Care (APC)", 87, false);
    apc.Fields().inputEpisode = {"Diagnosis", "Age", "NotAnItem"};
    apc.Fields().outputSpell = {"HRG"};
    apc.Fields().outputEpisode = {"UnbundledHRG", "Mystery"};
    FakeMode pcc("PCC", "Paediatric Critical Care (PCC)", 99, true);
    pcc.Fields().inputEpisode = {"Diagnosis"};
    FakeMode nrd("NRD", "National Renal Dataset (NRD)");
    nrd.Fields().inputEpisode = {"Age", "HRG"};
    nrd.listsAbsent = true;
    FakeMode unknown("XYZ", "never listed");
    ModeRegistry registry;
    for (FakeMode* mode : {&nrd, &unknown, &pcc, &apc}) registry.Register(*mode);

    const std::string fixedOutputs = R"j([{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"})j";
    const std::string inputId = R"j([{"Name":"Id","Type":"string","required":"true"})j";
    EXPECT_EQ(
        Schema(registry),
        kHeader +
            R"j({"Name":"APC","Description":"Admitted Patient Care (APC)","MaxEpisodes":87,"HideSpellOutput":false,)j"
            R"j("InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)j"
            R"j("InputEpisodeFields":)j" +
            inputId +
            R"j(,{"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1",)j"
            R"j("uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"},)j"
            R"j({"Name":"Age","Type":"string","required":"true","persistOnCopy":"true","default":"25"},)j"
            R"j({"Name":"NotAnItem","Type":"default"}],)j"
            R"j("OutputSpellFields":)j" +
            fixedOutputs +
            R"j(,{"Name":"HRG","Type":"string"}],)j"
            R"j("OutputEpisodeFields":)j" +
            fixedOutputs +
            R"j(,{"Name":"UnbundledHRG","Type":"stringarray"},{"Name":"Mystery","Type":"default"}]},)j"
            R"j({"Name":"PCC","Description":"Paediatric Critical Care (PCC)","MaxEpisodes":99,"HideSpellOutput":true,)j"
            R"j("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)j"
            R"j("InputEpisodeFields":)j" +
            inputId +
            R"j(,{"Name":"Diagnosis","Type":"stringarray","uppercase":"true"}],)j"
            R"j("OutputSpellFields":)j" +
            fixedOutputs + R"j(],"OutputEpisodeFields":)j" + fixedOutputs +
            "]},"
            R"j({"Name":"NRD","Description":"National Renal Dataset (NRD)","MaxEpisodes":1,"HideSpellOutput":true,)j"
            R"j("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)j"
            R"j("InputEpisodeFields":)j" +
            inputId +
            "],"
            R"j("OutputSpellFields":)j" +
            fixedOutputs + R"j(],"OutputEpisodeFields":)j" + fixedOutputs + "]}" + kFooter);
}

TEST(Schema, TooSmallOrNoBufferStillGivesTheFullLength) {
    const std::string full = kHeader + kFooter;
    const auto length = static_cast<int32_t>(full.size());
    std::string buffer(100, 'x');
    EXPECT_EQ(WriteSchema(ModeRegistry(), buffer.data(), 20), length);
    EXPECT_EQ(buffer, full.substr(0, 19) + '\0' + std::string(80, 'x'));

    buffer.assign(100, 'x');
    EXPECT_EQ(WriteSchema(ModeRegistry(), buffer.data(), 0), length);
    EXPECT_EQ(WriteSchema(ModeRegistry(), nullptr, 100), length);
    EXPECT_EQ(buffer, std::string(100, 'x'));
}

}  // namespace
}  // namespace quorvane
