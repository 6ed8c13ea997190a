#include "quorvane/batch/outputfolder.h"

#include <filesystem>
#include <system_error>

#include "quorvane/core/hosterror.h"
#include "quorvane/core/interruption.h"
#include "quorvane/core/platform.h"

namespace quorvane::host {

OutputFolder::OutputFolder(const std::string& path) {
    if (path.empty()) return;
    // Texts are UTF-8 on every platform the host runs on; a plain path would take Windows' locale.
    const std::filesystem::path folder = std::filesystem::u8path(path);
    // Only a level known to be absent is the run's to take back: one that cannot be asked about stays.
    std::error_code error;
    for (std::filesystem::path level = folder.has_filename() ? folder : folder.parent_path();
         level.has_relative_path() &&
         std::filesystem::status(level, error).type() == std::filesystem::file_type::not_found;
         level = level.parent_path())
        made_.insert(made_.begin(), level.u8string());
    // Registered before they exist, so no interruption can leave them behind.
    for (const std::string& level : made_) interruption::AddFolder(level);
    std::filesystem::create_directories(folder, error);
    if (error) {
        TakeBack();
        throw HostError(exit_status::kFailure, "cannot make the folder " + path + ": " + error.message());
    }
}

OutputFolder::~OutputFolder() { TakeBack(); }

void OutputFolder::TakeBack() {
    for (auto level = made_.rbegin(); level != made_.rend(); ++level) {
        RemoveEmptyFolder(level->c_str());
        interruption::DropFolder(*level);
    }
    made_.clear();
}

}  // namespace quorvane::host
