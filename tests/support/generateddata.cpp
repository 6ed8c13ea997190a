#include "support/generateddata.h"

#include <stdexcept>
#include <string>

#include "generator/classification.h"
#include "refdata/datafiles.h"
#include "support/sampledata.h"

namespace quorvane::testing {
namespace {

struct Generated {
    DataDirectory dir;
    ReferenceData data;

    Generated() {
        generator::Tables sample;
        for (std::string_view name : kDataFileNames) {
            const std::string_view table = name.substr(0, name.size() - 8);  // without ".csv.enc"
            sample[std::string(table) + ".csv"] = SampleTable(table);
        }
        // Enough rows that many codes are named by more tables than a code's record holds in place.
        generator::Counts counts;
        counts.diagnoses = 6000;
        counts.procedures = 1500;
        counts.listRows = 60000;
        counts.ruleRows = 3000;
        counts.triggerRows = 30000;
        counts.combinationRows = 400;
        generator::Random rng(33);
        generator::Tables tables;
        generator::WriteClassification(sample, generator::ReadValidationLists(sample.at("ValidationLists.csv")), counts,
                                       rng, tables);
        for (const auto& [name, plain] : tables) dir.WriteEnciphered(name + ".enc", plain);
        if (!data.Load(dir.Path().c_str(), kTestKey)) throw std::runtime_error("the generated data did not load");
    }
};

}  // namespace

const ReferenceData& GeneratedReferenceData() {
    static const Generated generated;
    return generated.data;
}

}  // namespace quorvane::testing
