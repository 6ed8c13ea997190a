#include "quorvane/flatfile/csvlayout.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "quorvane/core/hosterror.h"
#include "quorvane/flatfile/csvspells.h"

namespace quorvane::host {
namespace {

constexpr std::string_view kGroupColumn = "Group";
constexpr std::string_view kSpellIdColumn = "SpellId";

// "Diagnosis_12" is the twelfth "Diagnosis"; numbers start at 1 and have no leading zero.
std::optional<std::pair<std::string, unsigned long>> Numbered(const std::string& name) {
    const size_t mark = name.rfind('_');
    if (mark == std::string::npos || mark == 0 || mark + 1 == name.size() || name[mark + 1] == '0' ||
        name.size() - mark - 1 > 9)
        return std::nullopt;
    unsigned long number = 0;
    for (size_t i = mark + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return std::make_pair(name.substr(0, mark), number);
}

[[noreturn]] void Refuse(const std::string& file, const std::string& message) {
    throw HostError(exit_status::kUsage, file + ": line 1: " + message);
}

}  // namespace

CsvLayout::CsvLayout(const std::string& file, std::vector<std::string> header, const PluginSchema& schema,
                     const CsvOptions& options)
    : header_(std::move(header)) {
    std::unordered_map<std::string, size_t> named;
    std::map<std::string, std::map<unsigned long, size_t>> numbered;
    for (size_t column = 0; column < header_.size(); ++column) {
        const std::string& name = header_[column];
        if (!named.emplace(name, column).second) Refuse(file, "the header has the column \"" + name + "\" twice");
        if (const auto parts = Numbered(name)) numbered[parts->first][parts->second] = column;
    }
    auto find = [&](std::string_view name) -> std::optional<size_t> {
        const auto it = named.find(std::string(name));
        return it == named.end() ? std::nullopt : std::optional<size_t>(it->second);
    };
    groupColumn_ = find(kGroupColumn);
    spellIdColumn_ = find(kSpellIdColumn);
    if (!groupColumn_ && options.mode.empty())
        Refuse(file, "there is no \"Group\" column to give each row's mode: give one with --mode");

    std::vector<bool> used(header_.size(), false);
    if (groupColumn_) used[*groupColumn_] = true;
    if (spellIdColumn_) used[*spellIdColumn_] = true;
    for (const std::string& keep : options.keep) {
        const std::optional<size_t> column = find(keep);
        if (!column) Refuse(file, "--keep names the column \"" + keep + "\", which the header does not have");
        keepColumns_.push_back(*column);
        used[*column] = true;
    }

    for (const ModeSchema& mode : schema.Modes()) {
        if (!groupColumn_ && mode.name != options.mode) continue;
        ModeLayout layout;
        layout.mode = &mode;
        for (const SchemaField& field : mode.inputEpisodeFields) {
            const std::optional<size_t> whole = find(field.name);
            const auto numbers = field.array ? numbered.find(field.name) : numbered.end();
            ItemSource source;
            source.name = field.name;
            source.key = "\"";
            AppendJsonText(source.key, field.name);
            source.key += "\":";
            if (numbers != numbered.end()) {
                if (whole)
                    Refuse(file, "the array item " + field.name + " has both a column \"" + field.name +
                                     "\" and numbered columns such as \"" + header_[numbers->second.begin()->second] +
                                     "\": use one form");
                source.kind = ItemSource::Kind::Numbered;
                for (const auto& [number, column] : numbers->second) source.columns.push_back(column);
            } else if (whole) {
                source.kind = field.array ? ItemSource::Kind::Separated : ItemSource::Kind::Cell;
                source.columns.push_back(*whole);
            } else {
                continue;
            }
            for (const size_t column : source.columns) used[column] = true;
            if (field.name == "Id") layout.idColumn = source.columns.front();
            layout.items.push_back(std::move(source));
        }
        modes_.push_back(std::move(layout));
    }
    for (size_t column = 0; column < header_.size(); ++column)
        if (!used[column]) ignored_.push_back(header_[column]);
}

const ModeLayout* CsvLayout::Mode(std::string_view name) const {
    for (const ModeLayout& layout : modes_)
        if (layout.mode->name == name) return &layout;
    return nullptr;
}

}  // namespace quorvane::host
