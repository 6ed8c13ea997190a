#include "generator/classification.h"

#include <cstdio>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>

namespace quorvane::generator {

namespace {

constexpr int kApproachCodes = 200;
constexpr int kSiteCodes = 300;
constexpr const char* kTrue = "GEN_TRUE";

// One table's text with a count of the rows appended to it.
class Table {
public:
    explicit Table(std::string sampleText) : text_(std::move(sampleText)) {
        if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    }
    void Row(std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (std::string_view f : fields) {
            if (!first) text_ += ',';
            text_.append(f.data(), f.size());
            first = false;
        }
        text_ += '\n';
        ++rows_;
    }
    int Rows() const { return rows_; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    int rows_ = 0;
};

std::string Format(const char* pattern, int a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}
std::string Format(const char* pattern, char c, int a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, c, a);
    return buf;
}
std::string Number(int n) { return std::to_string(n); }

std::set<std::string> SetOf(const ValueLists& lists, const std::string& name) {
    auto it = lists.find(name);
    return it == lists.end() ? std::set<std::string>{} : std::set<std::string>(it->second.begin(), it->second.end());
}

// ICD-10 style: a letter and three digits, then a letter and four digits. No "U" chapter.
std::vector<std::string> Diagnoses(int count, const std::set<std::string>& taken) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTVWXYZ";
    std::vector<std::string> codes;
    for (int i = 0; static_cast<int>(codes.size()) < count; ++i) {
        std::string code = i < 25000 ? Format("%c%03d", kLetters[i % 25], i / 25)
                                     : Format("%c%04d", kLetters[(i - 25000) % 25], (i - 25000) / 25);
        if (!taken.count(code)) codes.push_back(std::move(code));
    }
    return codes;
}

// OPCS style: a letter and three digits. Y and Z are left to approach and site codes, and the
// follow-up codes X62* keep the meaning the sample gives them.
std::vector<std::string> Procedures(int count, const std::set<std::string>& taken) {
    static const char kLetters[] = "ABCDEFGHJKLMNOPQRSTVWX";
    std::vector<std::string> codes;
    for (int i = 0; static_cast<int>(codes.size()) < count; ++i) {
        std::string code = Format("%c%03d", kLetters[i % 22], i / 22);
        if (!taken.count(code) && code.compare(0, 3, "X62") != 0) codes.push_back(std::move(code));
    }
    return codes;
}

std::vector<std::string> Prefixed(char letter, int count, const std::set<std::string>& taken) {
    std::vector<std::string> codes;
    for (int i = 0; static_cast<int>(codes.size()) < count; ++i) {
        std::string code = Format("%c%03d", letter, i);
        if (!taken.count(code)) codes.push_back(std::move(code));
    }
    return codes;
}

// An HRG code: two letters of a chapter, two digits and a split letter.
std::string Hrg(char chapter, char sub, int number, char split) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%c%02d%c", chapter, sub, number % 100, split);
    return buf;
}
char Chapter(const std::string& code) {
    static const char kChapters[] = "ABCDEFGHJKLMNPQRSVW";  // never U (error HRGs) or X (critical care)
    return kChapters[static_cast<unsigned char>(code[0]) % 19];
}

// Rule names by what their first condition tests, so triggers can pick fitting ones.
struct RuleNames {
    std::vector<std::string> procedure;
    std::vector<std::string> diagnosis;
    std::vector<std::string> patient;  // single-valued items: age, sex, specialty ...
    std::vector<std::string> combination;
};

struct ListNames {
    std::vector<std::string> procedure;  // membership
    std::vector<std::string> diagnosis;
    std::vector<std::string> cc;        // diagnosis lists whose names make the rules read DiagnosisCC
    std::vector<std::string> nested;    // level lists for nested scans
    std::vector<std::string> weighted;  // weights for sums
    std::vector<std::pair<std::string, std::string>> patient;  // item, list of its values
    std::vector<std::string> combination;
};

ListNames WriteLists(Table& t, const CodePools& pools, const std::vector<std::string>& approach,
                     const std::vector<std::string>& site, const ValueLists& valid, const Counts& n, Random& rng) {
    ListNames names;
    for (const auto& p : pools.procedures) t.Row({"ProcHier", p, Number(rng.Between(1, 900))});
    for (const auto& c : pools.combinations) t.Row({"ProcHier", c.first + "+" + c.second, Number(rng.Between(1, 900))});
    for (const auto& d : pools.diagnoses) t.Row({"DiagHier", d, Number(rng.Between(1, 500))});
    for (const auto& a : approach) t.Row({"Approach", a, ""});
    for (const auto& s : site) t.Row({"Site", s, ""});
    for (int i = 0; i < 300; ++i) t.Row({"PNCO", rng.Pick(pools.diagnoses), ""});
    for (int i = 0; i < 100; ++i) t.Row({"MTPH", rng.Pick(pools.procedures), Number(rng.Between(1, 9))});
    for (size_t i = 0; i < pools.combinations.size(); ++i) {
        names.combination.push_back("GEN_CL" + Number(static_cast<int>(i)));
        t.Row({names.combination.back(), pools.combinations[i].second, ""});
    }
    for (int k = 0; k < 60; ++k) {
        names.cc.push_back("GEN_CC" + Number(k));
        for (int i = 0; i < 300; ++i) t.Row({names.cc.back(), rng.Pick(pools.diagnoses), Number(rng.Between(1, 3))});
    }
    for (int k = 0; k < 200; ++k) {
        names.nested.push_back("GEN_NL" + Number(k));
        for (int i = 0; i < 20; ++i) t.Row({names.nested.back(), rng.Pick(pools.procedures), "1"});
        for (int i = 0; i < 10; ++i)
            t.Row({names.nested.back(), rng.Pick(pools.approachSite), Number(rng.Between(2, 4))});
    }
    for (int k = 0; k < 300; ++k) {
        names.weighted.push_back("GEN_WL" + Number(k));
        const auto& from = k % 2 ? pools.diagnoses : pools.procedures;
        for (int i = 0; i < 40; ++i) t.Row({names.weighted.back(), rng.Pick(from), Number(rng.Between(1, 5))});
    }
    for (const char* item : {"Age", "SEX", "ADMIMETH", "MAINSPEF", "TRETSPEF", "CLASSPAT", "EpiDur"}) {
        auto values = valid.find(item);
        if (values == valid.end() || values->second.empty()) continue;
        for (int k = 0; k < 20; ++k) {
            const std::string name = std::string("GEN_VL_") + item + Number(k);
            names.patient.emplace_back(item, name);
            const int size = 1 + static_cast<int>(values->second.size()) / 3;
            for (int i = 0; i < size; ++i) t.Row({name, rng.Pick(values->second), ""});
        }
    }
    for (int k = 0; t.Rows() < n.listRows; ++k) {
        const bool procedures = k % 2 == 0;
        auto& list = procedures ? names.procedure : names.diagnosis;
        list.push_back((procedures ? "GEN_PL" : "GEN_DL") + Number(k / 2));
        for (int i = 0; i < 100 && t.Rows() < n.listRows; ++i)
            t.Row({list.back(), procedures ? rng.Pick(pools.procedures) : rng.Pick(pools.diagnoses), ""});
    }
    return names;
}

// One condition row of a rule named `name`, of the family `family` (0 procedure, 1 diagnosis, 2 patient).
void Condition(Table& t, const std::string& name, int family, const ListNames& lists, Random& rng) {
    const int shape = rng.Between(0, 99);
    if (family == 2) {
        const auto& [item, list] = rng.Pick(lists.patient);
        t.Row({name, "DataItemInList", item, "1", "1", "0", list});
    } else if (family == 1) {
        if (shape < 35)
            t.Row({name, "DataItemInList", "Diagnosis", "2", "20", "0", rng.Pick(lists.cc)});
        else if (shape < 65)
            t.Row({name, "DataItemInList", "Diagnosis", "1", "1", "0", rng.Pick(lists.diagnosis)});
        else if (shape < 80)
            t.Row({name, "AllDataItemInList", "Diagnosis", "1", "20", "0", rng.Pick(lists.diagnosis)});
        else if (shape < 90)
            t.Row({name, "SumDistinctValues", "Diagnosis", "2", "20", Number(rng.Between(2, 6)),
                   lists.weighted[1 + 2 * rng.Between(0, 149)]});
        else if (shape < 95)
            t.Row({name, "NextDataItemInList", "Diagnosis", "1", "1", "0", rng.Pick(lists.diagnosis)});
        else
            t.Row({name, "RelDataItemInList", "Diagnosis", "1", "1", "0", rng.Pick(lists.diagnosis)});
    } else {
        if (shape < 30)
            t.Row({name, "DataItemInList", "Procedure", "1", "20", "0", rng.Pick(lists.procedure)});
        else if (shape < 45)
            t.Row({name, "AllDataItemInList", "Procedure", "1", "20", "0", rng.Pick(lists.procedure)});
        else if (shape < 60)
            t.Row({name, "NestedDataItemInList", "Procedure", "1", "20", Number(rng.Between(2, 3)),
                   rng.Pick(lists.nested)});
        else if (shape < 72)
            t.Row({name, "SumListValues", "Procedure", "1", "20", Number(rng.Between(2, 8)),
                   lists.weighted[2 * rng.Between(0, 149)]});
        else if (shape < 86)
            t.Row({name, "NextDataItemInList", "Procedure", "1", "1", "0", rng.Pick(lists.procedure)});
        else
            t.Row({name, "RelDataItemInList", "Procedure", "1", "1", "0", rng.Pick(lists.procedure)});
    }
}

RuleNames WriteRules(Table& t, const ListNames& lists, const Counts& n, Random& rng) {
    RuleNames names;
    t.Row({kTrue, "True", "", "1", "1", "0", "Default"});
    for (size_t i = 0; i < lists.combination.size(); ++i) {
        names.combination.push_back("GEN_CR" + Number(static_cast<int>(i)));
        t.Row({names.combination.back(), "NextDataItemInList", "Procedure", "1", "1", "0", lists.combination[i]});
    }
    // Kinds the engine cannot evaluate still load; no trigger names these rules.
    for (int k = 0; k < 10; ++k) {
        t.Row({"GEN_DGVP" + Number(k), "DGVPInList", "Procedure", "1", "20", "0", rng.Pick(lists.procedure)});
        t.Row({"GEN_NDGVP" + Number(k), "NestedDGVPInList", "Procedure", "1", "20", "2", rng.Pick(lists.nested)});
    }
    for (int r = 0; t.Rows() < n.ruleRows; ++r) {
        const int family = r % 10 < 5 ? 0 : r % 10 < 9 ? 1 : 2;
        const std::string name = "GEN_R" + Number(r);
        (family == 0 ? names.procedure : family == 1 ? names.diagnosis : names.patient).push_back(name);
        Condition(t, name, family, lists, rng);
        for (int extra = rng.Between(0, 2); extra > 0; --extra) {
            if (rng.Percent(10))
                t.Row({name, "True", "", "1", "1", "0", "Default"});
            else
                Condition(t, name, rng.Between(0, 2), lists, rng);
        }
    }
    return names;
}

void WriteTriggers(Table& t, const CodePools& pools, const RuleNames& rules, const ValueLists& valid, const Counts& n,
                   Random& rng) {
    // Every row carries a description, as the classification's own rows do; no loader reads it.
    static const std::vector<std::string> kWords = {"Major",         "Intermediate",
                                                    "Minor",         "Complex",
                                                    "Very",          "procedures",
                                                    "disorders",     "of",
                                                    "the",           "hip",
                                                    "knee",          "heart",
                                                    "lung",          "kidney",
                                                    "skin",          "with",
                                                    "without",       "complications",
                                                    "comorbidities", "interventions",
                                                    "score",         "0-2",
                                                    "3-5",           "6+",
                                                    "for",           "malignant",
                                                    "non-malignant", "conditions",
                                                    "age",           "19",
                                                    "and",           "over",
                                                    "under",         "18",
                                                    "single",        "multiple",
                                                    "diagnostic",    "therapeutic"};
    std::string description;
    auto outcome = [&](const char* table, const char* field, const std::string& value, const std::string& rule,
                       const std::string& output, const std::string& gate, const char* error) {
        description.clear();
        for (int w = rng.Between(3, 7); w > 0; --w) description += (description.empty() ? "" : " ") + rng.Pick(kWords);
        t.Row({table, field, value, rule, output, description, gate, error});
    };
    for (size_t i = 0; i < pools.procedures.size(); ++i) {
        const auto& p = pools.procedures[i];
        const int number = static_cast<int>(i % 97);
        const char chapter = Chapter(p);
        if (rng.Percent(40))
            outcome("Core1", "OPCS", p, rng.Pick(rules.diagnosis), Hrg(chapter, 'A' + i % 26, number, 'A'), kTrue, "");
        if (rng.Percent(20))
            outcome("Core1", "OPCS", p, rng.Pick(rules.procedure), Hrg(chapter, 'A' + i % 26, number, 'B'), kTrue, "");
        outcome("Core1", "OPCS", p, kTrue, Hrg(chapter, 'A' + i % 26, number, 'C'), kTrue, "");
    }
    for (const auto& c : pools.combinations)
        outcome("Core1", "OPCS", c.first + "+" + c.second, kTrue, Hrg(Chapter(c.first), 'X', rng.Between(0, 99), 'Z'),
                kTrue, "");
    for (int i = 0; i < 1000; ++i)
        outcome("Core4", "ICD", rng.Pick(pools.diagnoses), kTrue, Hrg('V', 'A', i, 'Z'), kTrue, "");
    for (int i = 0; i < 300; ++i)
        outcome("Core4", "OPCS", rng.Pick(pools.procedures), rng.Pick(rules.diagnosis), Hrg('V', 'B', i, 'Z'), kTrue,
                "");
    for (int i = 0; i < 20000; ++i)
        outcome("PBC1", "ICD", pools.diagnoses[i % pools.diagnoses.size()], kTrue,
                Format("%02d", i % 40) + static_cast<char>('A' + i % 4), kTrue, "");

    // Unbundled families trigger on the rarer procedures at the back of the pool.
    struct Family {
        const char* table;
        char chapter, sub;
    };
    const Family families[] = {{"Uassess", 'V', 'C'},  {"UChem1", 'S', 'B'}, {"UChem2", 'S', 'B'},
                               {"UDrugs", 'X', 'D'},   {"URad", 'R', 'D'},   {"URadiot1", 'S', 'C'},
                               {"URadiot2", 'S', 'C'}, {"Urehab", 'V', 'C'}, {"URenal", 'L', 'E'}};
    const size_t rare = pools.procedures.size() * 8 / 10;
    for (size_t i = rare; i < pools.procedures.size(); ++i) {
        const Family& f = families[i % 9];
        const std::string rule = rng.Percent(30) ? rng.Pick(rules.procedure) : kTrue;
        outcome(f.table, "OPCS", pools.procedures[i], rule, Hrg(f.chapter, f.sub, static_cast<int>(i), 'Z'), kTrue, "");
        if (rule != kTrue)
            outcome(f.table, "OPCS", pools.procedures[i], kTrue, Hrg(f.chapter, f.sub, static_cast<int>(i), 'Y'), kTrue,
                    "");
    }

    if (auto spef = valid.find("MAINSPEF"); spef != valid.end())
        for (const auto& s : spef->second)
            if (s != "300") outcome("Core6", "MAINSPEF", s, kTrue, Hrg('W', 'F', rng.Between(0, 9), 'A'), kTrue, "");
    for (int i = 0; i < 500; ++i)
        outcome("ABP1", "HRG7", Hrg(Chapter(rng.Pick(pools.procedures)), 'A' + i % 26, i % 97, 'C'), kTrue,
                Format("BP%c%04d", 'A' + i % 26, i), kTrue, "");
    const auto invest = valid.find("Invest"), treat = valid.find("Treat");
    if (invest != valid.end() && treat != valid.end())
        for (const auto& i : invest->second)
            for (const auto& tr : treat->second)
                outcome("EM", "Combination", "I " + i + "+T " + tr, kTrue, Hrg('V', 'B', rng.Between(1, 11), 'Z'),
                        kTrue, "");

    // Diagnoses fill the rest: a fallback for every code, CC splits and age gates while rows remain.
    const int perCode = (n.triggerRows - t.Rows()) / static_cast<int>(pools.diagnoses.size());
    for (size_t i = 0; i < pools.diagnoses.size(); ++i) {
        const auto& d = pools.diagnoses[i];
        const char chapter = Chapter(d);
        const int number = static_cast<int>(i % 97);
        const char sub = static_cast<char>('A' + i % 26);
        if (i % 300 == 7) {  // poorly coded: an error HRG, as the sample's R69X
            outcome("Core1", "ICD", d, kTrue, "UZ01Z", kTrue, "UZ02");
            continue;
        }
        int extra = perCode - 1 + (rng.Percent(50) ? 1 : 0);
        if (extra > 0 && rng.Percent(15)) {
            outcome("Core1", "ICD", d, kTrue, Hrg(chapter, sub, number, 'D'), rng.Pick(rules.patient), "");
            --extra;
        }
        for (const char split : {'A', 'B', 'C'})
            if (extra-- > 0)
                outcome("Core1", "ICD", d, rng.Pick(rules.diagnosis), Hrg(chapter, sub, number, split), kTrue, "");
        outcome("Core1", "ICD", d, kTrue, Hrg(chapter, sub, number, 'Z'), kTrue, "");
    }
}

}  // namespace

ValueLists ReadValidationLists(const std::string& text) {
    ValueLists lists;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        lists[line.substr(0, comma)].push_back(line.substr(comma + 1));
    }
    return lists;
}

CodePools WriteClassification(const Tables& sample, const ValueLists& sampleValid, const Counts& n, Random& rng,
                              Tables& out) {
    const std::set<std::string> icd = SetOf(sampleValid, "ICD"), opcs = SetOf(sampleValid, "OPCS");
    CodePools pools;
    pools.diagnoses = Diagnoses(n.diagnoses, icd);
    pools.procedures = Procedures(n.procedures - kApproachCodes - kSiteCodes, opcs);
    const auto approach = Prefixed('Y', kApproachCodes, opcs), site = Prefixed('Z', kSiteCodes, opcs);
    pools.approachSite = approach;
    pools.approachSite.insert(pools.approachSite.end(), site.begin(), site.end());
    for (int i = 0; i < n.combinationRows; ++i)
        pools.combinations.emplace_back(pools.procedures[static_cast<size_t>(i) % pools.procedures.size()],
                                        rng.Pick(site));

    Table validation(sample.at("ValidationLists.csv"));
    for (const auto& d : pools.diagnoses) validation.Row({"ICD", d});
    for (const auto& p : pools.procedures) validation.Row({"OPCS", p});
    for (const auto& p : pools.approachSite) validation.Row({"OPCS", p});

    Table lists(sample.at("Lists.csv"));
    const ListNames listNames = WriteLists(lists, pools, approach, site, sampleValid, n, rng);
    Table rules(sample.at("RuleDefs.csv"));
    const RuleNames ruleNames = WriteRules(rules, listNames, n, rng);
    Table triggers(sample.at("TriggerAndRulesToHrg.csv"));
    WriteTriggers(triggers, pools, ruleNames, sampleValid, n, rng);

    Table combination(sample.at("Combination.csv"));
    for (size_t i = 0; i < pools.combinations.size(); ++i) {
        const auto& [code, partner] = pools.combinations[i];
        combination.Row({code, ruleNames.combination[i], code + "+" + partner});
    }

    out["ValidationLists.csv"] = validation.Take();
    out["Lists.csv"] = lists.Take();
    out["RuleDefs.csv"] = rules.Take();
    out["TriggerAndRulesToHrg.csv"] = triggers.Take();
    out["Combination.csv"] = combination.Take();
    out["Code.csv"] = Table(sample.at("Code.csv")).Take();
    return pools;
}

}  // namespace quorvane::generator
