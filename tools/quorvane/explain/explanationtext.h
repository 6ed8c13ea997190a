#pragma once
// An explained response (the plug-in's CS_ExplainWith) in words for a reader: the record, one line per
// step of its grouping, then its errors.

#include <string>
#include <string_view>

namespace quorvane::host {

// Appends the account of `explained` to `out`; `where` names the record ("requests.jsonl line 3") and
// `mode` is the request's "Group". Episodes are counted from 1 and array positions are written #1,
// #2, ... for a reader, where the trace's "Index" and "Position" count from 0.
void AppendExplanation(std::string& out, std::string_view where, std::string_view mode, std::string_view explained);

}  // namespace quorvane::host
