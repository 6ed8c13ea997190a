#include "quorvane/flatfile/csvcommandline.h"

namespace quorvane::host {
namespace {

// "\t" may come as the two characters or as a tab itself.
char DelimiterOf(const std::string& text) { return text == "\\t" ? '\t' : text.front(); }

// One option value, NAME,...: the names between the commas.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        names.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos) return names;
        from = comma + 1;
    }
}

}  // namespace

void AddCsvOptions(CLI::App& command, CsvOptions& options) {
    command.add_option("--mode", options.mode, "csv: the mode of rows without a \"Group\" cell");
    command
        .add_option_function<std::string>(
            "--delimiter", [&options](const std::string& text) { options.delimiter = DelimiterOf(text); },
            "csv: the cell delimiter: , (the default) ; | or \\t")
        ->check(CLI::IsMember({",", ";", "|", "\\t", "\t"}));
    command
        .add_option_function<std::string>(
            "--array-separator", [&options](const std::string& text) { options.arraySeparator = text.front(); },
            "csv: what separates the values of an array item in one cell (default ;)")
        ->check([](const std::string& text) {
            return text.size() == 1 && text != "\"" && text != "\n" && text != "\r" ? std::string()
                                                                                    : std::string("one character");
        });
    command.add_option_function<std::string>(
        "--keep", [&options](const std::string& text) { options.keep = Names(text); },
        "csv: columns to copy beside the outputs, COL,...");
    command.add_option_function<std::string>(
        "--extra-items", [&options](const std::string& text) { options.extraItems = Names(text); },
        "further known items in the outputs, NAME,...");
}

}  // namespace quorvane::host
