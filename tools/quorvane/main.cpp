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

    std::string packFrom;
    std::string packTo;
    std::string packKey;
    CLI::App* packCommand = app.add_subcommand("pack", "encipher the six plain reference files of a folder");
    packCommand->add_option("PLAIN_DIR", packFrom, "folder of the plain .csv files")->required();
    packCommand->add_option("OUT_DIR", packTo, "folder for the .csv.enc files")->required();
    packCommand->add_option("--key-file", packKey, keyHelp);

    std::string unpackFrom;
    std::string unpackTo;
    std::string unpackKey;
    CLI::App* unpackCommand = app.add_subcommand("unpack", "decipher the six reference files of a folder");
    unpackCommand->add_option("DIR", unpackFrom, "folder of the .csv.enc files")->required();
    unpackCommand->add_option("OUT_PLAIN_DIR", unpackTo, "folder for the plain .csv files")->required();
    unpackCommand->add_option("--key-file", unpackKey, keyHelp);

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
        if (packCommand->parsed()) return RunPack(packFrom, packTo, packKey);
        if (unpackCommand->parsed()) return RunUnpack(unpackFrom, unpackTo, unpackKey);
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
