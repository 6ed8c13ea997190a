// The quorvane host: batch grouping through the plug-in and the reference data tools.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "quorvane/checkcommand.h"
#include "quorvane/groupcommand.h"
#include "quorvane/hosterror.h"
#include "quorvane/packcommands.h"
#include "quorvane/schemacommand.h"

using namespace quorvane::host;

int main(int argc, char** argv) {
    CLI::App app{"quorvane: groups casemix requests through the Quorvane plug-in and looks after its reference data"};
    app.require_subcommand(1);

    const char* dataHelp = "reference data folder (default: the bundled sample data)";
    const char* libraryHelp = "the plug-in to load (default: the one beside the build output)";
    const char* keyHelp = "file whose first line is the key (default: the configured key)";

    GroupOptions group;
    CLI::App* groupCommand = app.add_subcommand("group", "group JSON requests, one per line, into one response per line");
    groupCommand->add_option("--data", group.dataFolder, dataHelp);
    groupCommand->add_option("--library", group.library, libraryHelp);
    groupCommand->add_option("--threads", group.threads, "worker threads (default: one per core)")->check(CLI::PositiveNumber);
    groupCommand->add_option("-o,--output", group.output, "response file (default: standard output)");
    groupCommand->add_option("--buffer", group.bufferBytes, "first size of each response buffer in bytes; it grows as needed")
        ->check(CLI::Range(static_cast<size_t>(256), static_cast<size_t>(1) << 30));
    groupCommand->add_flag("-q,--quiet", group.quiet, "no progress line");
    groupCommand->add_option("INPUT", group.inputs, "request files; none or - for standard input");

    std::string schemaData;
    std::string schemaLibrary;
    bool pretty = false;
    CLI::App* schemaCommand = app.add_subcommand("schema", "write the plug-in's schema");
    schemaCommand->add_option("--data", schemaData, dataHelp);
    schemaCommand->add_option("--library", schemaLibrary, libraryHelp);
    schemaCommand->add_flag("--pretty", pretty, "indent the JSON");

    // pack and unpack: a source folder, a destination folder and an optional key file.
    struct FolderCopy {
        std::string from;
        std::string to;
        std::string keyFile;
    };
    auto addCopyCommand = [&](const char* name, const char* help, FolderCopy& copy, const char* fromName,
                              const char* fromHelp, const char* toName, const char* toHelp) {
        CLI::App* command = app.add_subcommand(name, help);
        command->add_option(fromName, copy.from, fromHelp)->required();
        command->add_option(toName, copy.to, toHelp)->required();
        command->add_option("--key-file", copy.keyFile, keyHelp);
        return command;
    };
    FolderCopy pack;
    CLI::App* packCommand = addCopyCommand("pack", "encipher the six plain reference files of a folder", pack,
                                           "PLAIN_DIR", "folder of the plain .csv files", "OUT_DIR",
                                           "folder for the .csv.enc files");
    FolderCopy unpack;
    CLI::App* unpackCommand = addCopyCommand("unpack", "decipher the six reference files of a folder", unpack, "DIR",
                                             "folder of the .csv.enc files", "OUT_PLAIN_DIR",
                                             "folder for the plain .csv files");

    std::string checkData;
    CLI::App* checkCommand = app.add_subcommand("check", "report what a reference data folder holds and what each mode lacks");
    checkCommand->add_option("--data", checkData, dataHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? exit_status::kSuccess : exit_status::kUsage;
    }

    try {
        if (groupCommand->parsed()) return RunGroup(group);
        if (schemaCommand->parsed()) return RunSchema(schemaData, schemaLibrary, pretty);
        if (packCommand->parsed()) return RunPack(pack.from, pack.to, pack.keyFile);
        if (unpackCommand->parsed()) return RunUnpack(unpack.from, unpack.to, unpack.keyFile);
        if (checkCommand->parsed()) return RunCheck(checkData);
    } catch (const HostError& error) {
        std::fprintf(stderr, "quorvane: %s\n", error.what());
        return error.Status();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvane: %s\n", error.what());
        return exit_status::kFailure;
    }
    return exit_status::kUsage;
}
