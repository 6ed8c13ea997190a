#include "transcript.h"

#include <thread>

#include "response.h"

namespace hostcheck {

namespace {

constexpr int kGroupingThreads = 4;

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

void AppendLine(std::string& out, const std::string& line) {
    out += line;
    out += '\n';
}

void AppendResponse(std::string& out, const std::string& label, const Response& response) {
    AppendLine(out, label + "=" + std::to_string(response.result));
    AppendLine(out, response.text);
}

std::string WithoutTrailingSeparator(const std::string& folder) {
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

Response ProcessPlain(const PluginExports& plugin, const std::string& request) {
    return CollectResponse([&](char* buffer, uint64_t capacity) {
        return plugin.CS_Process(0, request.c_str(), buffer, capacity);
    });
}

Response ProcessVirtual(IProcessor& processor, const std::string& request) {
    return CollectResponse([&](char* buffer, uint64_t capacity) {
        return processor.Process(0, request.c_str(), buffer, capacity);
    });
}

void AppendInfo(std::string& out, const PluginExports& plugin) {
    PluginInfo info{};
    PluginInfo* returned = plugin.Info(&info);
    AppendLine(out, std::string("Info=") + (returned == &info ? "same pointer" : "other pointer") +
                        " revision=" + std::to_string(info.revision) + " name=" + Text(info.name) +
                        " className=" + Text(info.className) + " protocol=" + Text(info.protocol) +
                        " description=" + Text(info.description));
}

// Every request again on several threads at once; each answer must equal the sequential one.
void CheckConcurrentGrouping(const PluginExports& plugin, const std::vector<std::string>& requests,
                             const std::vector<Response>& expected, std::vector<std::string>& problems) {
    std::vector<int> differing(kGroupingThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kGroupingThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < requests.size(); i += kGroupingThreads) {
                if (ProcessPlain(plugin, requests[i]) != expected[i]) {
                    differing[t] = static_cast<int>(i);
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int index : differing) {
        if (index >= 0)
            problems.push_back("request " + std::to_string(index + 1) +
                               ": grouped on several threads, the response differs from the sequential one");
    }
}

}  // namespace

std::string Transcript(const PluginExports& plugin, const std::string& dataFolder,
                       const std::vector<std::string>& requests, std::vector<std::string>& problems) {
    std::string out;
    AppendLine(out, "GetVersion=" + std::to_string(plugin.GetVersion()));
    AppendInfo(out, plugin);
    AppendLine(out, "CS_PluginName=" + Text(plugin.CS_PluginName()));
    AppendLine(out, "CS_ProtocolFormat=" + Text(plugin.CS_ProtocolFormat()));
    AppendLine(out, "CS_Description=" + Text(plugin.CS_Description()));
    AppendLine(out, "CS_VersionMjr=" + std::to_string(plugin.CS_VersionMjr()));
    AppendLine(out, "CS_VersionMnr=" + std::to_string(plugin.CS_VersionMnr()));

    IProcessor* processor = plugin.GetPlugin();
    AppendLine(out, std::string("GetPlugin=") + (processor != nullptr && processor == plugin.GetPlugin()
                                                     ? "one instance"
                                                     : "no single instance"));
    if (processor == nullptr) return out;

    // The folder text is joined directly with the file names, so without its separator nothing is found.
    AppendLine(out, "CS_Prepare(folder without its trailing separator)=" +
                        std::to_string(plugin.CS_Prepare(WithoutTrailingSeparator(dataFolder).c_str())));
    const bool prepared = plugin.CS_Prepare(dataFolder.c_str());
    AppendLine(out, "CS_Prepare(folder)=" + std::to_string(prepared));
    // Preparing again changes nothing, so the interface class must report the same.
    if (processor->Prepare(dataFolder.c_str()) != prepared)
        problems.push_back("IProcessor::Prepare differs from CS_Prepare on the same folder");

    const Response schema =
        CollectResponse([&](char* buffer, uint64_t capacity) { return plugin.CS_GetSchema(buffer, capacity); });
    AppendResponse(out, "CS_GetSchema", schema);
    const Response virtualSchema =
        CollectResponse([&](char* buffer, uint64_t capacity) { return processor->GetSchema(buffer, capacity); });
    if (virtualSchema != schema) problems.push_back("IProcessor::GetSchema differs from CS_GetSchema");

    std::vector<Response> responses;
    responses.reserve(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::string label = "request " + std::to_string(i + 1);
        responses.push_back(ProcessPlain(plugin, requests[i]));
        AppendResponse(out, label + " CS_Process", responses.back());
        if (ProcessVirtual(*processor, requests[i]) != responses.back())
            problems.push_back(label + ": IProcessor::Process differs from CS_Process");
    }
    CheckConcurrentGrouping(plugin, requests, responses, problems);
    return out;
}

}  // namespace hostcheck
