#include "quorvane/versioncommand.h"

#include <cstdio>

#include "quorvane/core/hosterror.h"
#include "quorvane/core/plugin.h"

namespace quorvane::host {

int RunVersion(const std::string& library) {
    std::printf("quorvane %s\n", QUORVANE_HOST_VERSION);
    std::fflush(stdout);
    const Plugin plugin(library.empty() ? DefaultPluginPath() : library);
    std::printf("plug-in %s (%s)\n", plugin.Version().c_str(), plugin.Path().c_str());
    return exit_status::kSuccess;
}

}  // namespace quorvane::host
