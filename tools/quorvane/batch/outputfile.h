#pragma once
// Every file a command writes: written under a temporary name beside its target and put in place only
// by Commit, so a target is never half-written; a failed or interrupted run removes the temporary and
// leaves the target as it was. Standard output, devices and pipes are written as they go.
// One thread writes at a time; the interruption path may remove the temporary at any moment.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host {

class OutputFile {
public:
    // "" or "-" is standard output. Throws HostError (usage status) when the file cannot be made.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each throws HostError (failure status) when the write fails.
    void Write(std::string_view text);
    // One batch of a run's output, in order. Written in place, it is handed to the file at once, so
    // that what an interruption reports as written is there.
    void WriteBatch(std::string_view text) {
        Write(text);
        if (InPlace()) Flush();
    }
    // Hands what is buffered to the file, so that what has been written is there even if the run stops.
    void Flush();
    // Puts the whole file in place (or flushes a stream). Throws HostError when it cannot.
    void Commit();

    // The path as given, or "standard output".
    const std::string& Name() const { return name_; }
    // Written in place, so what was written before an interruption stays written.
    bool InPlace() const { return temporary_.empty(); }

private:
    [[noreturn]] void Fail(const std::string& what);

    std::string name_;
    std::string target_;     // where the temporary goes
    std::string temporary_;  // empty when written in place
    std::FILE* file_ = nullptr;
};

// How an interrupted run accounts for its output: "<count> <what> had been written; <output> was not
// produced", or "... had been written to standard output".
std::string InterruptedAccount(const OutputFile& output, uint64_t count, const char* what);

// Refuses (usage status), before anything is opened for writing, an output that is one of the inputs
// or another output, by the file's identity whatever the names; standard input and output take part
// when they are regular files. `inputs` "-" is standard input, `outputs` "" or "-" standard output.
void RequireDistinctFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace quorvane::host
