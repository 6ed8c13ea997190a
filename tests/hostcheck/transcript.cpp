#include "transcript.h"

#include <thread>

#include "smallstack.h"
#include "support/response.h"

namespace hostcheck {

using quorvane::testing::CollectResponse;
using quorvane::testing::Response;

namespace {

constexpr int kGroupingThreads = 4;
constexpr size_t kSmallStack = 64 * 1024;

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
    return CollectResponse(
        [&](char* buffer, uint64_t capacity) { return plugin.CS_Process(0, request.c_str(), buffer, capacity); });
}

Response ProcessWith(const PluginExports& plugin, void* grouper, const std::string& request) {
    return CollectResponse([&](char* buffer, uint64_t capacity) {
        return plugin.CS_ProcessWith(grouper, request.c_str(), buffer, capacity);
    });
}

Response ExplainPlain(const PluginExports& plugin, const std::string& request) {
    return CollectResponse(
        [&](char* buffer, uint64_t capacity) { return plugin.CS_Explain(0, request.c_str(), buffer, capacity); });
}

Response ExplainWith(const PluginExports& plugin, void* grouper, const std::string& request) {
    return CollectResponse([&](char* buffer, uint64_t capacity) {
        return plugin.CS_ExplainWith(grouper, request.c_str(), buffer, capacity);
    });
}

// An explanation is the response with one more member at its end; what is no request is `{}` for both.
bool ExtendsResponse(const Response& explained, const Response& response) {
    const std::string& text = response.text;
    if (text == "{}") return explained == response;
    if (text.size() < 2) return false;
    const std::string opening = text.substr(0, text.size() - 1) + ",\"Trace\":[";
    return explained.text.compare(0, opening.size(), opening) == 0 && explained.text.back() == '}';
}

Response ProcessVirtual(IProcessor& processor, const std::string& request) {
    return CollectResponse(
        [&](char* buffer, uint64_t capacity) { return processor.Process(0, request.c_str(), buffer, capacity); });
}

void AppendInfo(std::string& out, const PluginExports& plugin) {
    PluginInfo info{};
    PluginInfo* returned = plugin.Info(&info);
    AppendLine(out, std::string("Info=") + (returned == &info ? "same pointer" : "other pointer") +
                        " revision=" + std::to_string(info.revision) + " name=" + Text(info.name) +
                        " className=" + Text(info.className) + " protocol=" + Text(info.protocol) +
                        " description=" + Text(info.description));
}

// Records whether a grouper opened; the reason it did not goes among the problems (its text names a
// path, which differs between the platforms, so it stays out of the transcript).
void* Opened(void* grouper, const std::string& label, const char* error, std::string& out,
             std::vector<std::string>& problems) {
    AppendLine(out, label + "=" + (grouper != nullptr ? "a grouper" : "null"));
    if (grouper == nullptr) problems.push_back(label + " failed: " + error);
    return grouper;
}

// Every request again on several threads at once, through the process-wide processor and through
// each grouper in turn; each answer must equal the sequential one.
void CheckConcurrentGrouping(const PluginExports& plugin, const std::vector<void*>& groupers,
                             const std::vector<std::string>& requests, const std::vector<Response>& expected,
                             std::vector<std::string>& problems) {
    std::vector<int> differing(kGroupingThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kGroupingThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < requests.size(); i += kGroupingThreads) {
                const size_t way = (i + t) % (groupers.size() + 1);
                const Response response = way == groupers.size() ? ProcessPlain(plugin, requests[i])
                                                                 : ProcessWith(plugin, groupers[way], requests[i]);
                if (response != expected[i]) {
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

// Hosts group on pool threads whose stacks may be small: every request again on a thread of 64 KB,
// with requests nested far deeper than the protocol reads, must answer as on this thread.
void CheckSmallStackGrouping(const PluginExports& plugin, std::vector<std::string> requests,
                             std::vector<Response> expected, std::vector<std::string>& problems) {
    for (size_t depth : {size_t{250}, size_t{100000}}) {
        requests.push_back(R"({"Group":"APC","Spell":{"Deep":)" + std::string(depth, '[') + std::string(depth, ']') +
                           R"(,"Episodes":[{"Id":"1"}]}})");
        expected.push_back(ProcessPlain(plugin, requests.back()));
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        Response response;
        RunOnSmallStack(kSmallStack, [&] { response = ProcessPlain(plugin, requests[i]); });
        if (response != expected[i])
            problems.push_back("request " + std::to_string(i + 1) +
                               ": grouped on a thread of a 64 KB stack, the response differs");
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
    AppendLine(out,
               std::string("GetPlugin=") +
                   (processor != nullptr && processor == plugin.GetPlugin() ? "one instance" : "no single instance"));
    if (processor == nullptr) return out;

    // Groupers depend on no process-wide state: one opened before CS_Prepare must answer as it does after.
    char error[1024] = "";
    std::vector<void*> groupers;
    groupers.push_back(Opened(plugin.CS_Open(WithoutTrailingSeparator(dataFolder).c_str(), error, sizeof error),
                              "CS_Open(folder without its trailing separator)", error, out, problems));
    groupers.push_back(Opened(plugin.CS_OpenWithKey(dataFolder.c_str(), nullptr, error, sizeof error),
                              "CS_OpenWithKey(folder, no key)", error, out, problems));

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
    for (void* grouper : groupers) {
        const Response grouperSchema = CollectResponse(
            [&](char* buffer, uint64_t capacity) { return plugin.CS_GetSchemaWith(grouper, buffer, capacity); });
        if (grouperSchema != schema) problems.push_back("CS_GetSchemaWith differs from CS_GetSchema");
    }

    std::vector<Response> responses;
    responses.reserve(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::string label = "request " + std::to_string(i + 1);
        responses.push_back(ProcessPlain(plugin, requests[i]));
        AppendResponse(out, label + " CS_Process", responses.back());
        if (ProcessVirtual(*processor, requests[i]) != responses.back())
            problems.push_back(label + ": IProcessor::Process differs from CS_Process");
        // Written out, so that the other platform's groupers are compared with these answers too.
        AppendResponse(out, label + " CS_ProcessWith", ProcessWith(plugin, groupers.front(), requests[i]));
        if (ProcessWith(plugin, groupers.back(), requests[i]) != responses.back())
            problems.push_back(label + ": CS_ProcessWith differs from CS_Process");
        const Response explained = ExplainPlain(plugin, requests[i]);
        AppendResponse(out, label + " CS_Explain", explained);
        if (!ExtendsResponse(explained, responses.back()))
            problems.push_back(label + ": CS_Explain is not the response of CS_Process with its \"Trace\" at the end");
        if (ExplainWith(plugin, groupers.back(), requests[i]) != explained)
            problems.push_back(label + ": CS_ExplainWith differs from CS_Explain");
    }
    CheckConcurrentGrouping(plugin, groupers, requests, responses, problems);
    CheckSmallStackGrouping(plugin, requests, responses, problems);
    for (void* grouper : groupers) plugin.CS_Close(grouper);
    return out;
}

}  // namespace hostcheck
