#pragma once
// Where each item of each mode comes from in the rows of one CSV file, read from its header.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/flatfile/csvoptions.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host {

struct ItemSource {
    enum class Kind { Cell, Numbered, Separated };
    std::string name;
    std::string key;  // the name as a request's member key: "\"Age\":"
    Kind kind = Kind::Cell;
    std::vector<size_t> columns;  // one, or the numbered columns in numeric order
};

struct ModeLayout {
    const ModeSchema* mode = nullptr;
    std::vector<ItemSource> items;  // in the schema's order
    std::optional<size_t> idColumn;
};

// Immutable once built; shared by the threads that read the file's rows.
class CsvLayout {
public:
    // Throws HostError (usage status) for a duplicate column, an array item given both ways, a file
    // with no "Group" column when no mode is given, or a missing --keep column.
    CsvLayout(const std::string& file, std::vector<std::string> header, const PluginSchema& schema,
              const CsvOptions& options);

    size_t Columns() const { return header_.size(); }
    const std::vector<std::string>& Header() const { return header_; }
    std::optional<size_t> GroupColumn() const { return groupColumn_; }
    std::optional<size_t> SpellIdColumn() const { return spellIdColumn_; }
    // Null for a mode the file cannot hold.
    const ModeLayout* Mode(std::string_view name) const;
    // The modes its rows may name, in the schema's order.
    const std::vector<ModeLayout>& Modes() const { return modes_; }
    const std::vector<size_t>& KeepColumns() const { return keepColumns_; }
    // The columns no mode reads and no --keep names, in header order.
    const std::vector<std::string>& Ignored() const { return ignored_; }

private:
    std::vector<std::string> header_;
    std::optional<size_t> groupColumn_;
    std::optional<size_t> spellIdColumn_;
    std::vector<ModeLayout> modes_;
    std::vector<size_t> keepColumns_;
    std::vector<std::string> ignored_;
};

}  // namespace quorvane::host
