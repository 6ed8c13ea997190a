#include "quorvane/refdata/checkcommand.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/core/datafolder.h"
#include "quorvane/core/datakey.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/plugin.h"
#include "quorvane/refdata/moderequirements.h"
#include "refdata/referencedata.h"

namespace quorvane::host {
namespace {

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What was read from each file, in file order.
std::vector<std::string> TableContents(const ReferenceData& data) {
    size_t values = 0;
    for (const auto& entry : data.validationLists) values += entry.second.values.size();
    size_t codes = 0;
    for (const auto& entry : data.lists) codes += entry.second.codes.size();
    size_t conditions = 0;
    for (const auto& entry : data.ruleDefs) conditions += entry.second.conditions.size();
    size_t fields = 0;
    size_t triggerValues = 0;
    size_t outcomes = 0;
    for (const auto& table : data.triggers) {
        fields += table.second.size();
        for (const auto& field : table.second) {
            triggerValues += field.second.size();
            field.second.ForEach([&outcomes](std::string_view, const GateGroups& groups) {
                for (const GateGroup& group : groups) outcomes += group.outcomes.size();
            });
        }
    }
    size_t combinations = 0;
    data.combination.ForEach([&combinations](std::string_view, const std::vector<RuleOutcome>& outcomes) {
        combinations += outcomes.size();
    });
    return {
        Count(data.validationLists.size(), "validation list", "validation lists") + ", " +
            Count(values, "value", "values"),
        Count(data.lists.size(), "code list", "code lists") + ", " + Count(codes, "code", "codes"),
        Count(data.ruleDefs.size(), "rule", "rules") + ", " + Count(conditions, "condition", "conditions"),
        Count(data.triggers.size(), "table", "tables") + ", " + Count(fields, "trigger field", "trigger fields") +
            ", " + Count(triggerValues, "trigger value", "trigger values") + ", " +
            Count(outcomes, "outcome", "outcomes"),
        Count(data.combination.size(), "procedure code", "procedure codes") + ", " +
            Count(combinations, "combination", "combinations"),
        Count(data.code.size(), "error HRG description", "error HRG descriptions"),
    };
}

bool NothingRead(const ReferenceData& data) {
    return data.validationLists.empty() && data.lists.empty() && data.ruleDefs.empty() && data.triggers.empty() &&
           data.combination.empty() && data.code.empty();
}

}  // namespace

int RunCheck(const CheckOptions& options) {
    const std::string folder = ResolveDataFolder(options.dataFolder);
    const Plugin plugin(options.library.empty() ? DefaultPluginPath() : options.library);
    // Whether the folder prepares is the plug-in's answer, asked as group asks it; the core's
    // tables below only say what is missing.
    const std::optional<std::string> givenKey = KeyFromFile(options.keyFile);
    std::string why;
    const bool prepares = plugin.Open(folder, givenKey ? givenKey->c_str() : nullptr, why) != nullptr;
    const std::string key = DataKey(options.keyFile, plugin.Path());
    std::printf("Reference data in %s\n", folder.c_str());
    const auto verdict = [&](bool detailsOk) {
        if (!prepares) {
            std::printf("The plug-in %s does not prepare on this folder: %s\n", plugin.Path().c_str(), why.c_str());
            return exit_status::kData;
        }
        if (!detailsOk) std::printf("The plug-in %s prepares on this folder all the same.\n", plugin.Path().c_str());
        return exit_status::kSuccess;
    };

    // A missing file is the cause whatever else the load would stop on.
    const std::vector<std::string> missingFiles = MissingDataFiles(folder);
    if (!missingFiles.empty()) {
        for (const char* name : kDataFiles) {
            const std::string file = std::string(name) + kEncipheredSuffix;
            std::printf("  %-30s %s\n", file.c_str(), IsRegularFile(folder + file) ? "present" : "MISSING");
        }
        std::string list;
        for (const std::string& file : missingFiles) list += (list.empty() ? "" : ", ") + file;
        std::printf("  No mode prepares without %s%s.\n", list.c_str(), UnpackedHint(folder).c_str());
        return verdict(false);
    }

    ReferenceData data;
    bool loaded = false;
    try {
        loaded = data.Load(folder.c_str(), key);
    } catch (const char* message) {
        std::printf("  The load stopped with the error: %s\n", message != nullptr ? message : "(no message)");
        return verdict(false);
    }

    const std::vector<std::string> contents = TableContents(data);
    for (size_t i = 0; i < kDataFiles.size(); ++i) {
        const std::string file = std::string(kDataFiles[i]) + kEncipheredSuffix;
        std::printf("  %-30s %s\n", file.c_str(), contents[i].c_str());
    }
    bool ok = loaded;
    if (NothingRead(data)) {
        std::printf("  Nothing could be read from the files: they are enciphered with another key, or empty.\n");
        ok = false;
    }

    std::printf("Modes\n");
    for (const ModeRequirements& mode : AllModeRequirements()) {
        const std::vector<std::string> missing = MissingForPrepare(mode, data);
        ok = ok && missing.empty();
        if (!missing.empty()) {
            std::printf("  %-4s does not prepare; it lacks:\n", mode.mode);
            for (const std::string& what : missing) std::printf("         %s\n", what.c_str());
        } else if (!loaded) {
            std::printf("  %-4s does not prepare: the reference data files are not all there\n", mode.mode);
        } else {
            std::printf("  %-4s prepares\n", mode.mode);
        }
        const std::vector<std::string> unchecked = MissingValidationLists(mode, data);
        if (!unchecked.empty()) {
            std::string names;
            for (const std::string& name : unchecked) names += (names.empty() ? "" : ", ") + name;
            std::printf("       no validation list %s: those values go unchecked\n", names.c_str());
        }
    }
    return verdict(ok);
}

}  // namespace quorvane::host
