// The quorvane host: batch grouping through the plug-in and the reference data tools.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "quorvane/compare/comparecommand.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/core/platform.h"
#include "quorvane/explain/explaincommand.h"
#include "quorvane/flatfile/convertcommand.h"
#include "quorvane/flatfile/csvcommandline.h"
#include "quorvane/groupcommand.h"
#include "quorvane/refdata/checkcommand.h"
#include "quorvane/refdata/packcommands.h"
#include "quorvane/refdata/schemacommand.h"
#include "quorvane/serve/servecommand.h"
#include "quorvane/versioncommand.h"

using namespace quorvane::host;

namespace {

std::string SubcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

// The first word of the command line that is no option, when it names no subcommand.
const char* UnknownSubcommand(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return nullptr;
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->get_name() == argv[1]) return nullptr;
    return argv[1];
}

// A whole number of 1 or more, with a message that says so.
const CLI::Validator kAtLeastOne(
    [](const std::string& text) {
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        return digits && text.find_first_not_of('0') != std::string::npos ? std::string() : std::string("at least 1");
    },
    "N>=1");

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    CLI::App app{"quorvane: groups casemix requests through the Quorvane plug-in and looks after its reference data"};
    app.require_subcommand(0, 1);
    bool showVersion = false;
    app.add_flag("--version", showVersion, "the host's version and the plug-in's");
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "quorvane: " + std::string(error.what()) + " (--help says more)\n";
    });

    const char* dataHelp = "reference data folder (default: the bundled sample data)";
    const char* crlfHelp = "end the output lines with CR LF (default: LF, on every platform)";
    const char* libraryHelp = "the plug-in to load (default: the one beside the build output)";
    const char* keyHelp =
        "file whose first line is the data-file key (default: the quorvane.ini beside the plug-in, "
        "else the key the plug-in was built with)";

    // Where a command's plug-in, its data and its key come from.
    const auto addPluginOptions = [&](CLI::App& command, auto& options) {
        command.add_option("--data", options.dataFolder, dataHelp);
        command.add_option("--library", options.library, libraryHelp);
        command.add_option("--key-file", options.keyFile, keyHelp);
    };

    // The inputs of the commands that group, request lines or flat files.
    const auto addInputs = [](CLI::App& command, std::vector<std::string>& inputs, std::string& format) {
        command.add_option("INPUT", inputs,
                           "request files, or CSV files with --format csv; none or - for standard input");
        command.add_option("--format", format, "jsonl: one request per line (the default); csv: one episode per row")
            ->check(CLI::IsMember({"jsonl", "csv"}));
    };

    GroupOptions group;
    CLI::App* groupCommand =
        app.add_subcommand("group", "group JSON requests, one per line, into one response per line");
    addPluginOptions(*groupCommand, group);
    groupCommand->add_option("--threads", group.threads, "worker threads (default: one per core)")->check(kAtLeastOne);
    groupCommand->add_option("-o,--output", group.output, "response file (default: standard output)");
    groupCommand->add_option(
        "--rejects", group.rejects,
        "file listing every line not grouped: input, line number, reason and the line, tab-separated");
    groupCommand
        ->add_option("--buffer", group.bufferBytes, "first size of each response buffer in bytes; it grows as needed")
        ->check(CLI::Range(static_cast<size_t>(256), static_cast<size_t>(1) << 30));
    groupCommand
        ->add_option("--max-response", group.maxResponse,
                     "longest response taken, in bytes (default: 256 MiB); a longer one is answered {} and reported")
        ->check(CLI::Range(static_cast<uint64_t>(2), static_cast<uint64_t>(INT32_MAX - 1)));
    groupCommand->add_flag("--crlf", group.crlf, crlfHelp);
    groupCommand->add_flag("-q,--quiet", group.quiet,
                           "no progress line and no summary; errors still go to standard error");
    std::string groupFormat = "jsonl";
    addInputs(*groupCommand, group.inputs, groupFormat);
    groupCommand->add_option("--out-dir", group.outDir,
                             "csv: folder for episodes.csv, spells.csv, unbundled.csv, errors.csv, rejected.csv and "
                             "summary.csv (default: episodes.csv alone, to standard output or -o)");
    groupCommand->add_flag("--force", group.force, "csv: replace output files that exist");
    AddCsvOptions(*groupCommand, group.csvOptions);
    groupCommand->footer(
        "Examples:\n"
        "  quorvane group data/sample/requests.jsonl -o responses.jsonl\n"
        "  zcat requests.jsonl.gz | quorvane group --data my-data/ --rejects rejects.tsv > responses.jsonl\n"
        "  quorvane group --format csv --keep MRN --out-dir grouped/ extract.csv");

    CompareOptions compare;
    CLI::App* compareCommand = app.add_subcommand(
        "compare", "group requests with two versions of the reference data and report what changes between them");
    compareCommand->add_option("--base", compare.base, "the reference data folder of the version compared from")
        ->required();
    compareCommand->add_option("--new", compare.next, "the reference data folder of the version compared to")
        ->required();
    compareCommand->add_option("--library", compare.library, libraryHelp);
    compareCommand->add_option("--key-file", compare.keyFile, keyHelp);
    compareCommand->add_option("--threads", compare.threads, "worker threads (default: one per core)")
        ->check(kAtLeastOne);
    compareCommand->add_option("--out-dir", compare.outDir,
                               "folder for transitions.csv, changed.jsonl and report.html, made when missing "
                               "(default: the current folder)");
    compareCommand->add_flag("-q,--quiet", compare.quiet,
                             "no progress line and no totals; errors still go to standard error");
    std::string compareFormat = "jsonl";
    addInputs(*compareCommand, compare.inputs, compareFormat);
    AddCsvOptions(*compareCommand, compare.csvOptions);
    compareCommand->footer(
        "Examples:\n"
        "  quorvane compare --base build/data/sample --new build/data/sample-next data/sample/requests.jsonl\n"
        "  zcat requests.jsonl.gz | quorvane compare --base data-2025/ --new data-2026/ --out-dir impact/\n"
        "  quorvane compare --format csv --base data-2025/ --new data-2026/ extract.csv");

    SchemaOptions schema;
    CLI::App* schemaCommand = app.add_subcommand("schema", "write the plug-in's schema");
    addPluginOptions(*schemaCommand, schema);
    schemaCommand->add_flag("--pretty", schema.pretty, "indent the JSON");
    schemaCommand->add_flag("--crlf", schema.crlf, crlfHelp);
    schemaCommand->footer("Example:\n  quorvane schema --pretty > schema.json");

    // pack and unpack: a source folder, a destination folder, and where the key comes from.
    auto addCopyCommand = [&](const char* name, const char* help, CopyOptions& copy, const char* fromName,
                              const char* fromHelp, const char* toName, const char* toHelp, const char* example) {
        CLI::App* command = app.add_subcommand(name, help);
        command->add_option(fromName, copy.from, fromHelp)->required();
        command->add_option(toName, copy.to, toHelp)->required();
        command->add_option("--key-file", copy.keyFile, keyHelp);
        command->add_option("--library", copy.library,
                            "the plug-in whose quorvane.ini gives the key (default: the one beside the build output)");
        command->footer(example);
        return command;
    };
    CopyOptions pack;
    CLI::App* packCommand =
        addCopyCommand("pack", "encipher the six plain reference files of a folder", pack, "PLAIN_DIR",
                       "folder of the plain .csv files", "OUT_DIR", "folder for the .csv.enc files",
                       "Examples:\n  quorvane pack my-classification/ my-classification-enc/\n"
                       "  quorvane pack --key-file site.key my-classification/ site-enc/");
    CopyOptions unpack;
    CLI::App* unpackCommand =
        addCopyCommand("unpack", "decipher the six reference files of a folder", unpack, "DIR",
                       "folder of the .csv.enc files", "OUT_PLAIN_DIR", "folder for the plain .csv files",
                       "Example:\n  quorvane unpack build/data/sample/ sample-plain/");

    CheckOptions check;
    CLI::App* checkCommand =
        app.add_subcommand("check", "report what a reference data folder holds and what each mode lacks");
    addPluginOptions(*checkCommand, check);
    checkCommand->footer("Examples:\n  quorvane check\n  quorvane check --data my-classification-enc/");

    std::string versionLibrary;
    CLI::App* versionCommand = app.add_subcommand("version", "print the host's version and the plug-in's");
    versionCommand->add_option("--library", versionLibrary, libraryHelp);
    versionCommand->footer("Example:\n  quorvane version --library build/libquorvane.so");

    ServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "group requests sent over HTTP, and serve a data-entry page");
    addPluginOptions(*serveCommand, serve);
    serveCommand->add_option("--host", serve.host, "address to listen on (default: 127.0.0.1, this machine only)");
    serveCommand->add_option("--port", serve.port, "port to listen on; 0 for any free one (default: 8080)")
        ->check(CLI::Range(0, 65535));
    serveCommand
        ->add_option("--threads", serve.threads, "connections served at once (default: four per core, at least 32)")
        ->check(kAtLeastOne);
    serveCommand->add_option("--max-body", serve.maxBody, "largest request body in bytes (default: 16 MiB)")
        ->check(CLI::Range(static_cast<size_t>(1), static_cast<size_t>(1) << 32));
    serveCommand->add_option("--allow-origin", serve.allowOrigin,
                             "the one other origin whose pages may call the service, e.g. https://example.org");
    serveCommand->footer(
        "Examples:\n  quorvane serve   # then open http://127.0.0.1:8080/\n"
        "  quorvane serve --data my-data/ --host 0.0.0.0 --port 9000");

    ConvertOptions convert;
    CLI::App* convertCommand = app.add_subcommand(
        "convert",
        "turn CSV rows into the requests they make, or requests into CSV rows, as group --format csv reads them");
    convertCommand->add_option("--to", convert.to, "jsonl or csv")->required()->check(CLI::IsMember({"jsonl", "csv"}));
    addPluginOptions(*convertCommand, convert);
    convertCommand->add_option("--threads", convert.threads, "worker threads (default: one per core)")
        ->check(kAtLeastOne);
    convertCommand->add_option("-o,--output", convert.output, "output file (default: standard output)");
    convertCommand->add_flag("-q,--quiet", convert.quiet,
                             "no progress line and no summary; problems still go to standard error");
    convertCommand->add_option("INPUT", convert.inputs,
                               "CSV files (--to jsonl) or request files (--to csv); none or - for standard input");
    AddCsvOptions(*convertCommand, convert.csvOptions);
    convertCommand->footer(
        "Examples:\n"
        "  quorvane convert --to jsonl extract.csv | head -3\n"
        "  quorvane convert --to csv --mode EM requests.jsonl -o extract.csv");
    ExplainOptions explain;
    CLI::App* explainCommand =
        app.add_subcommand("explain", "group JSON requests, one per line, and say step by step how each got its HRG");
    addPluginOptions(*explainCommand, explain);
    explainCommand->add_option("--threads", explain.threads, "worker threads (default: one per core)")
        ->check(kAtLeastOne);
    explainCommand->add_option("-o,--output", explain.output, "file for the explanations (default: standard output)");
    explainCommand
        ->add_option("--max-response", explain.maxResponse,
                     "longest response taken, in bytes (default: 256 MiB); a longer one is reported in its place")
        ->check(CLI::Range(static_cast<uint64_t>(2), static_cast<uint64_t>(INT32_MAX - 1)));
    explainCommand->add_flag("--json", explain.json,
                             "the responses with their \"Trace\", one per line, instead of the accounts in words");
    explainCommand->add_flag("-q,--quiet", explain.quiet,
                             "no progress line and no summary; errors still go to standard error");
    std::string explainFormat = "jsonl";
    addInputs(*explainCommand, explain.inputs, explainFormat);
    AddCsvOptions(*explainCommand, explain.csvOptions);
    explainCommand->footer(
        "Examples:\n"
        "  quorvane explain data/sample/requests.jsonl | less\n"
        "  grep APC-SPELL data/sample/requests.jsonl | quorvane explain --json > explained.jsonl\n"
        "  quorvane explain --format csv extract.csv -o explained.txt");

    if (const char* unknown = UnknownSubcommand(app, argc, argv)) {
        std::fprintf(stderr, "quorvane: unknown subcommand '%s'; the subcommands are %s\n", unknown,
                     SubcommandNames(app).c_str());
        return exit_status::kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? exit_status::kSuccess : exit_status::kUsage;
    }
    group.csv = groupFormat == "csv";
    explain.csv = explainFormat == "csv";
    compare.csv = compareFormat == "csv";

    try {
        if (showVersion || versionCommand->parsed()) return RunVersion(versionLibrary);
        if (groupCommand->parsed()) return RunGroup(group);
        if (explainCommand->parsed()) return RunExplain(explain);
        if (compareCommand->parsed()) return RunCompare(compare);
        if (schemaCommand->parsed()) return RunSchema(schema);
        if (packCommand->parsed()) return RunPack(pack);
        if (unpackCommand->parsed()) return RunUnpack(unpack);
        if (checkCommand->parsed()) return RunCheck(check);
        if (serveCommand->parsed()) return RunServe(serve);
        if (convertCommand->parsed()) return RunConvert(convert);
    } catch (const HostError& error) {
        std::fprintf(stderr, "quorvane: %s\n", error.what());
        return error.Status();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvane: %s\n", error.what());
        return exit_status::kFailure;
    }
    std::fprintf(stderr, "quorvane: a subcommand is needed: %s (--help says more)\n", SubcommandNames(app).c_str());
    return exit_status::kUsage;
}
