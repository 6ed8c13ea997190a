#pragma once
// What the flat-file tests share: a schema shaped like the plug-in's, and rows read from CSV text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/flatfile/csvparser.h"
#include "quorvane/flatfile/csvspells.h"
#include "quorvane/flatfile/modeschema.h"

namespace quorvane::host::csvtest {

// A spell mode with array items, and an episode mode.
inline const PluginSchema& Schema() {
    static const PluginSchema schema(R"({"SpellEpisode":{"Modes":[
 {"Name":"APC","MaxEpisodes":87,
  "InputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Age","Type":"string"},
    {"Name":"Diagnosis","Type":"stringarray"},{"Name":"Procedure","Type":"stringarray"}],
  "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
    {"Name":"HRG","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"}],
  "OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
    {"Name":"HRG","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"},{"Name":"SSC","Type":"stringarray"}]},
 {"Name":"NAC","MaxEpisodes":1,
  "InputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Age","Type":"string"},
    {"Name":"Procedure","Type":"stringarray"}],
  "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}],
  "OutputEpisodeFields":[{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},
    {"Name":"HRG","Type":"string"},{"Name":"ALT_HRG","Type":"string"}]}]}})");
    return schema;
}

// The header of CSV text and its rows after it, none of which may be unreadable.
struct ReadCsv {
    std::vector<std::string> header;
    CsvRows rows;

    explicit ReadCsv(const std::string& csv, char delimiter = ',') {
        struct Into : CsvRecordHandler {
            ReadCsv& into;
            explicit Into(ReadCsv& to) : into(to) {}
            void Record(const CsvRecord& record) override {
                if (into.header.empty())
                    into.header.assign(record.fields.begin(), record.fields.end());
                else
                    into.rows.Add(record);
            }
            void Unreadable(uint64_t line, std::string_view reason, std::string_view) override {
                ADD_FAILURE() << "line " << line << ": " << reason;
            }
        } into(*this);
        CsvParser(delimiter).Parse(csv, 1, 0, into);
    }
};

}  // namespace quorvane::host::csvtest
