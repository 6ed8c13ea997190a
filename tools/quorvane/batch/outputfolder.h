#pragma once
// The folder a command's outputs go into (`--out-dir`), made with the missing folders above it. A run
// that puts no file into a folder it made (refused, failed or interrupted) takes the folder back, so
// that a refusal leaves nothing behind; a folder that was there, or that holds anything, stays.
// Made and taken back on one thread; the interruption path may take it back at any moment.

#include <string>
#include <vector>

namespace quorvane::host {

class OutputFolder {
public:
    // "" is the current folder, which is there. Throws HostError (failure status) when the folder
    // cannot be made, having taken back what it made of it.
    explicit OutputFolder(const std::string& path);
    // Declared before the files that go into the folder, so that their temporaries are gone by then.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

private:
    void TakeBack();

    std::vector<std::string> made_;  // outermost first
};

}  // namespace quorvane::host
