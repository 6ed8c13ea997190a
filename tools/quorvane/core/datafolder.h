#pragma once
// The reference data folder: the six files, where the bundled sample lives, and folder texts.

#include <array>
#include <string>
#include <vector>

namespace quorvane::host {

// The plain names of the six tables; the enciphered files add ".enc".
inline constexpr std::array<const char*, 6> kDataFiles = {"ValidationLists.csv",      "Lists.csv",       "RuleDefs.csv",
                                                          "TriggerAndRulesToHrg.csv", "Combination.csv", "Code.csv"};

inline constexpr const char* kEncipheredSuffix = ".enc";

// The folder text with a trailing separator, as the plug-in joins it directly with the file names.
std::string FolderText(std::string folder);

// The bundled sample data: data/sample/ beside the executable (a release), else one folder up (the build tree).
std::string SampleDataFolder();

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// The enciphered files of `folder` (a folder text) that are not there.
std::vector<std::string> MissingDataFiles(const std::string& folder);

// When `folder` holds plain data files whose enciphered ones are missing: a sentence (starting "; ")
// that says so and gives the `pack` command to run; else empty.
std::string UnpackedHint(const std::string& folder);

// Whether two folders (folder texts) hold the same reference data: their six enciphered files the same
// bytes. Read in pieces, so that national data costs no memory.
bool SameDataFiles(const std::string& first, const std::string& second);

// The data folder to use: `given` or, when empty, the sample. Throws HostError (data status) when the
// folder does not exist.
std::string ResolveDataFolder(const std::string& given);

}  // namespace quorvane::host
