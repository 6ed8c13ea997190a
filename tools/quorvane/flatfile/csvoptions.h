#pragma once
// The settings of the flat-file convention, shared by `group --format csv` and `convert`.

#include <string>
#include <vector>

namespace quorvane::host {

struct CsvOptions {
    char delimiter = ',';
    char arraySeparator = ';';
    std::string mode;  // for rows without a "Group" cell; empty: none
    std::vector<std::string> keep;
    std::vector<std::string> extraItems;
};

}  // namespace quorvane::host
