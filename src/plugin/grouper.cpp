#include "plugin/grouper.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "refdata/datafilekey.h"
#include "refdata/referencedata.h"

namespace quorvane {

namespace {

namespace fs = std::filesystem;

bool EndsInSeparator(std::string_view folder) {
#ifdef _WIN32
    return folder.back() == '\\' || folder.back() == '/';
#else
    return folder.back() == '/';
#endif
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Why the folder cannot be loaded, in words; empty when every data file is a regular file that
// opens for reading. Each file is named, so a host never has to guess from a later load error.
std::string FolderProblem(const std::string& folder, const std::string& directory) {
    std::error_code ignored;
    const fs::file_status status = fs::status(folder, ignored);
    if (!fs::exists(status)) return "the reference data folder " + folder + " does not exist";
    if (!fs::is_directory(status)) return folder + " is not a folder";
    std::vector<std::string> problems;
    for (std::string_view name : kDataFileNames) {
        const std::string path = directory + std::string(name);
        const fs::file_status file = fs::status(path, ignored);
        if (!fs::exists(file))
            problems.push_back(std::string(name) + " is missing");
        else if (!fs::is_regular_file(file))
            problems.push_back(std::string(name) + " is not a regular file");
        else if (!std::ifstream(path, std::ios::binary))
            problems.push_back(std::string(name) + " cannot be read");
    }
    if (problems.empty()) return std::string();
    return "in the reference data folder " + folder + ", " + Joined(problems);
}

std::string UnpreparedModes(const std::string& folder, const std::vector<std::string>& modes) {
    const bool one = modes.size() == 1;
    return "the reference data in " + folder + " did not prepare the mode" + (one ? " " : "s ") + Joined(modes) +
           (one ? ": it lacks" : ": each lacks") +
           " a list or table it needs, or the files are enciphered with another key";
}

}  // namespace

std::unique_ptr<Processor> OpenGrouper(const char* folder, const char* key, std::string& failure) {
    if (folder == nullptr || *folder == '\0') {
        failure = "no reference data folder was given";
        return nullptr;
    }
    const std::string given(folder);
    const std::string directory =
        EndsInSeparator(given) ? given : given + static_cast<char>(fs::path::preferred_separator);
    failure = FolderProblem(given, directory);
    if (!failure.empty()) return nullptr;

    auto grouper = std::make_unique<Processor>();
    Preparation preparation;
    try {
        preparation = key == nullptr ? grouper->PrepareWithKey(directory.c_str(), DataFileKey())
                                     : grouper->PrepareWithKey(directory.c_str(), key);
    } catch (const char* loadError) {
        failure = loadError != nullptr ? loadError : "the reference data in " + given + " did not load";
        return nullptr;
    }
    if (!preparation.filesOpened) {
        failure = "a data file in " + given + " could not be opened";
        return nullptr;
    }
    if (!preparation.unpreparedModes.empty()) {
        failure = UnpreparedModes(given, preparation.unpreparedModes);
        return nullptr;
    }
    return grouper;
}

}  // namespace quorvane
