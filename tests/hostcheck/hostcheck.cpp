// A host of the plug-in: loads the built library at run time and checks what a host relies on.
//
//   record     LIBRARY DATA_FOLDER REQUESTS TRANSCRIPT  write what this build answers
//   compare    LIBRARY DATA_FOLDER REQUESTS TRANSCRIPT  answer the same and compare byte for byte
//   load-error LIBRARY DATA_FOLDER MESSAGE [KEY]        CS_Prepare must throw the message as const char*,
//                                                       and CS_Open (CS_OpenWithKey with KEY) give it as its error
//
// REQUESTS holds one JSON request per line. DATA_FOLDER is passed to CS_Prepare as given, so it must end
// with the platform's path separator.

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/pluginlibrary.h"
#include "support/response.h"
#include "transcript.h"

namespace {

using quorvane::testing::PluginExports;
using quorvane::testing::PluginLibrary;

// Binary reads and writes keep the bytes identical on both platforms (no CR LF translation).
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int Report(const std::vector<std::string>& problems) {
    for (const auto& problem : problems) std::fprintf(stderr, "hostcheck: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

std::string Excerpt(const std::string& line, size_t at) {
    const size_t from = at < 60 ? 0 : at - 60;
    return line.substr(from, 160);
}

// The first difference, by line and column, with the text around it on both sides.
void CompareTranscripts(const std::string& actual, const std::string& expected, std::vector<std::string>& problems) {
    if (actual == expected) return;
    const std::vector<std::string> got = Lines(actual);
    const std::vector<std::string> want = Lines(expected);
    for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
        const std::string* a = i < got.size() ? &got[i] : nullptr;
        const std::string* b = i < want.size() ? &want[i] : nullptr;
        if (a != nullptr && b != nullptr && *a == *b) continue;
        if (a == nullptr || b == nullptr) {
            problems.push_back(
                "line " + std::to_string(i + 1) + ": " +
                (a == nullptr ? "missing here, expected: " + Excerpt(*b, 0) : "not expected: " + Excerpt(*a, 0)));
            return;
        }
        size_t column = 0;
        while (column < a->size() && column < b->size() && (*a)[column] == (*b)[column]) ++column;
        problems.push_back("line " + std::to_string(i + 1) + ", byte " + std::to_string(column + 1) +
                           " differs\n  here:     " + Excerpt(*a, column) + "\n  expected: " + Excerpt(*b, column));
        return;
    }
    problems.push_back("transcripts differ in their line ends");
}

void CheckLoadError(const PluginExports& plugin, const std::string& folder, const std::string& message,
                    std::vector<std::string>& problems) {
    // Twice: the second throw must find the unwinding state of both runtimes as sound as the first.
    for (const char* attempt : {"first", "second"}) {
        try {
            const bool prepared = plugin.CS_Prepare(folder.c_str());
            problems.push_back(std::string(attempt) + " CS_Prepare returned " + (prepared ? "true" : "false") +
                               " instead of throwing the load error");
        } catch (const char* text) {
            if (text == nullptr || message != text)
                problems.push_back(std::string(attempt) + " load error text \"" + (text == nullptr ? "(null)" : text) +
                                   "\", expected \"" + message + "\"");
        } catch (...) {
            problems.push_back(std::string(attempt) + " CS_Prepare threw something other than const char*");
        }
    }
    // The host's own exception handling and the library must both carry on after the foreign exception.
    try {
        throw std::runtime_error("host");
    } catch (const std::exception&) {
    } catch (...) {
        problems.push_back("a host exception thrown after the load error was not caught as itself");
    }
    const quorvane::testing::Response empty = quorvane::testing::CollectResponse(
        [&](char* buffer, uint64_t capacity) { return plugin.CS_Process(0, "{}", buffer, capacity); });
    if (empty.result != 3 || empty.text != "{}")
        problems.push_back("after the load error CS_Process answered \"" + empty.text + "\"");
}

// A grouper on the same folder fails to open and says why in its error text instead of throwing.
void CheckOpenError(const PluginExports& plugin, const std::string& folder, const std::string& message, const char* key,
                    std::vector<std::string>& problems) {
    const std::string label = key == nullptr ? "CS_Open" : "CS_OpenWithKey";
    char error[1024];
    void* grouper = key == nullptr ? plugin.CS_Open(folder.c_str(), error, sizeof error)
                                   : plugin.CS_OpenWithKey(folder.c_str(), key, error, sizeof error);
    if (grouper != nullptr) {
        problems.push_back(label + " opened a grouper instead of failing with the load error");
        plugin.CS_Close(grouper);
    } else if (message != error) {
        problems.push_back(label + " error text \"" + error + "\", expected \"" + message + "\"");
    }
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "record" || command == "compare") && argc == 6) {
        PluginLibrary library(argv[2]);
        std::vector<std::string> problems;
        const std::string transcript =
            hostcheck::Transcript(library.Exports(), argv[3], Lines(ReadFile(argv[4])), problems);
        if (command == "record")
            WriteFile(argv[5], transcript);
        else
            CompareTranscripts(transcript, ReadFile(argv[5]), problems);
        return Report(problems);
    }
    if (command == "load-error" && (argc == 5 || argc == 6)) {
        PluginLibrary library(argv[2]);
        std::vector<std::string> problems;
        const char* key = argc == 6 ? argv[5] : nullptr;
        // With a key the process-wide processor cannot read the data, so only the grouper is tried.
        if (key == nullptr) CheckLoadError(library.Exports(), argv[3], argv[4], problems);
        CheckOpenError(library.Exports(), argv[3], argv[4], key, problems);
        return Report(problems);
    }
    std::fprintf(stderr,
                 "usage: hostcheck record|compare LIBRARY DATA_FOLDER REQUESTS TRANSCRIPT\n"
                 "       hostcheck load-error LIBRARY DATA_FOLDER MESSAGE [KEY]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostcheck: %s\n", e.what());
        return 1;
    }
}
