// Generates a national-scale synthetic classification in the six plain layouts, on top of the bundled
// sample classification (so that every mode still finds what it needs), and a large file of requests
// in a realistic mix. Deterministic from the seed.
//
//   quorvane-generate SAMPLE_PLAIN_DIR OUT_PLAIN_DIR REQUESTS_OUT [--requests N] [--seed S]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    template <typename T>
    const T& Pick(const std::vector<T>& v) { return v[Next() % v.size()]; }

private:
    uint64_t state_;
};

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (!s.empty() && s.back() != '\n') s += '\n';
    return s;
}

// Validation list name -> values, from the sample's plain file (simple rows without quotes).
std::map<std::string, std::vector<std::string>> ReadValidationLists(const std::string& text) {
    std::map<std::string, std::vector<std::string>> lists;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        lists[line.substr(0, comma)].push_back(line.substr(comma + 1));
    }
    return lists;
}

std::string DiagnosisCode(int i) {
    // A000 .. Z999 style ICD-10 codes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%03d", 'A' + (i / 1000) % 26, i % 1000);
    return std::string(buf) + (i >= 26000 ? std::string(1, static_cast<char>('0' + (i / 26000) % 10)) : "");
}

std::string ProcedureCode(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%02d%d", 'A' + (i / 1000) % 26, (i / 10) % 100, i % 10);
    return buf;
}

std::string Hrg(const char* prefix, int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%02d%c", prefix, i % 100, 'A' + (i / 100) % 5);
    return buf;
}

struct Counts {
    int diagnoses = 70000;
    int procedures = 10000;
    int listRows = 200000;
    int ruleRows = 20000;
    int triggerRows = 150000;
    int combinationRows = 5000;
};

void WriteClassification(const fs::path& sampleDir, const fs::path& outDir, const Counts& n, Random& rng,
                         std::vector<std::string>& diagnoses, std::vector<std::string>& procedures) {
    fs::create_directories(outDir);
    for (int i = 0; i < n.diagnoses; ++i) diagnoses.push_back(DiagnosisCode(i));
    for (int i = 0; i < n.procedures; ++i) procedures.push_back(ProcedureCode(i));

    std::ofstream validation(outDir / "ValidationLists.csv", std::ios::binary);
    validation << ReadWhole(sampleDir / "ValidationLists.csv");
    for (const auto& d : diagnoses) validation << "ICD," << d << '\n';
    for (const auto& p : procedures) validation << "OPCS," << p << '\n';

    // Lists: procedure ranks, diagnosis hierarchy, then many rule lists with levels and weights.
    std::ofstream lists(outDir / "Lists.csv", std::ios::binary);
    lists << ReadWhole(sampleDir / "Lists.csv");
    int rows = 0;
    for (const auto& p : procedures) lists << "ProcHier," << p << ',' << rng.Between(1, 900) << '\n', ++rows;
    for (int i = 0; i < n.diagnoses && rows < n.listRows / 2; i += 2) lists << "DiagHier," << diagnoses[i] << ','
                                                                           << rng.Between(1, 500) << '\n', ++rows;
    const int ruleLists = 2000;
    for (int i = 0; rows < n.listRows; ++i, ++rows) {
        const int list = i % ruleLists;
        const bool procList = list % 2 == 0;
        lists << "GEN_L" << list << ',' << (procList ? rng.Pick(procedures) : rng.Pick(diagnoses)) << ','
              << rng.Between(1, 4) << '\n';
    }

    // Rule definitions of every kind over the generated lists.
    std::ofstream rules(outDir / "RuleDefs.csv", std::ios::binary);
    rules << ReadWhole(sampleDir / "RuleDefs.csv");
    rules << "GEN_TRUE,True,,,,,Default\n";
    const char* kinds[] = {"DataItemInList", "NestedDataItemInList", "SumListValues", "SumDistinctValues",
                           "RelDataItemInList", "AllDataItemInList", "NextDataItemInList", "True"};
    const int ruleCount = n.ruleRows / 2;
    for (int r = 0, rowsWritten = 1; rowsWritten < n.ruleRows; ++r) {
        const int conditions = 1 + r % 3;
        for (int c = 0; c < conditions && rowsWritten < n.ruleRows; ++c, ++rowsWritten) {
            const int list = rng.Between(0, ruleLists - 1);
            const char* item = list % 2 == 0 ? "Procedure" : "Diagnosis";
            const char* kind = kinds[(r + c) % 8];
            rules << "GEN_R" << (r % ruleCount) << ',' << kind << ',' << item << ",1," << rng.Between(2, 20) << ','
                  << rng.Between(1, 3) << ",GEN_L" << list << '\n';
        }
    }

    // Triggers: diagnosis and procedure HRGs in Core1, then unbundled families.
    std::ofstream triggers(outDir / "TriggerAndRulesToHrg.csv", std::ios::binary);
    triggers << ReadWhole(sampleDir / "TriggerAndRulesToHrg.csv");
    int t = 0;
    auto rule = [&] { return rng.Between(0, 3) == 0 ? std::string("GEN_TRUE") : "GEN_R" + std::to_string(rng.Between(0, ruleCount - 1)); };
    for (const auto& d : diagnoses) {
        triggers << "Core1,ICD," << d << ',' << rule() << ',' << Hrg("DZ", t) << ",,GEN_TRUE,\n", ++t;
        triggers << "Core1,ICD," << d << ",GEN_TRUE," << Hrg("DX", t) << ",,GEN_TRUE,\n", ++t;
    }
    const char* families[] = {"Core1", "Core1", "Core1", "Core4", "UChem1", "URad", "Urehab", "Core1"};
    while (t < n.triggerRows) {
        const auto& p = rng.Pick(procedures);
        const char* table = families[t % 8];
        triggers << table << ",OPCS," << p << ',' << rule() << ',' << Hrg(table[0] == 'U' ? "SB" : "HC", t)
                 << ",," << rule() << ",\n";
        ++t;
    }

    std::ofstream combination(outDir / "Combination.csv", std::ios::binary);
    combination << ReadWhole(sampleDir / "Combination.csv");
    for (int i = 0; i < n.combinationRows; ++i)
        combination << rng.Pick(procedures) << ",GEN_R" << rng.Between(0, ruleCount - 1) << ','
                    << rng.Pick(procedures) << '\n';

    std::ofstream code(outDir / "Code.csv", std::ios::binary);
    code << ReadWhole(sampleDir / "Code.csv");
}

// One value of a validation list, or a fallback when the sample has no such list.
std::string Valid(Random& rng, const std::map<std::string, std::vector<std::string>>& lists, const std::string& name,
                  const std::string& fallback) {
    auto it = lists.find(name);
    if (it == lists.end() || it->second.empty()) return fallback;
    return rng.Pick(it->second);
}

void WriteRequests(const fs::path& out, long count, Random& rng,
                   const std::map<std::string, std::vector<std::string>>& valid,
                   const std::vector<std::string>& diagnoses, const std::vector<std::string>& procedures) {
    std::ofstream file(out, std::ios::binary);
    std::string line;
    auto item = [&](const char* name, const std::string& value) {
        line += '"';
        line += name;
        line += "\":\"";
        line += value;
        line += "\",";
    };
    auto codes = [&](const char* name, const std::vector<std::string>& from, int k) {
        line += '"';
        line += name;
        line += "\":[";
        for (int i = 0; i < k; ++i) line += (i ? ",\"" : "\"") + rng.Pick(from) + '"';
        line += "],";
    };
    auto close = [&] {
        if (line.back() == ',') line.pop_back();
    };
    for (long r = 0; r < count; ++r) {
        line.clear();
        const int mix = rng.Between(0, 99);
        if (mix < 70) {
            line += "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S" + std::to_string(r) + "\",\"Episodes\":[";
            const int episodes = rng.Between(1, 3);
            const std::string sex = Valid(rng, valid, "SEX", "1"), age = std::to_string(rng.Between(0, 99));
            const std::string admimeth = Valid(rng, valid, "ADMIMETH", "11"), admisorc = Valid(rng, valid, "ADMISORC", "19");
            const std::string classpat = Valid(rng, valid, "CLASSPAT", "1");
            for (int e = 0; e < episodes; ++e) {
                line += '{';
                item("Id", std::to_string(e + 1));
                item("Age", age);
                item("SEX", sex);
                item("CLASSPAT", classpat);
                item("ADMISORC", admisorc);
                item("ADMIMETH", admimeth);
                item("DISDEST", Valid(rng, valid, "DISDEST", "19"));
                item("DISMETH", Valid(rng, valid, "DISMETH", "1"));
                item("EpiDur", std::to_string(rng.Between(0, 30)));
                item("MAINSPEF", Valid(rng, valid, "MAINSPEF", "300"));
                item("TRETSPEF", Valid(rng, valid, "TRETSPEF", "300"));
                item("PROCODET", "XXX");
                codes("Diagnosis", diagnoses, rng.Between(1, 12));
                codes("Procedure", procedures, rng.Between(0, 8));
                close();
                line += "},";
            }
            close();
            line += "]}}";
        } else if (mix < 82) {
            line += "{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"N" + std::to_string(r) + "\",\"Episodes\":[{";
            item("Id", "1");
            item("Age", std::to_string(rng.Between(0, 99)));
            item("SEX", Valid(rng, valid, "SEX", "1"));
            item("MAINSPEF", Valid(rng, valid, "MAINSPEF", "300"));
            item("TRETSPEF", Valid(rng, valid, "TRETSPEF", "300"));
            item("FIRSTATT", Valid(rng, valid, "FIRSTATT", "1"));
            codes("Procedure", procedures, rng.Between(0, 4));
            close();
            line += "}]}}";
        } else if (mix < 92) {
            line += "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"E" + std::to_string(r) + "\",\"Episodes\":[{";
            item("Id", "1");
            item("Age", std::to_string(rng.Between(0, 99)));
            codes("Invest", {"01", "02", "03", "05", "06", "12"}, rng.Between(0, 4));
            codes("Treat", {"01", "02", "03", "04", "21", "22"}, rng.Between(0, 4));
            close();
            line += "}]}}";
        } else if (mix < 97) {
            const char* modes[] = {"ACC", "PCC", "NCC"};
            const char* mode = modes[rng.Between(0, 2)];
            line += std::string("{\"Group\":\"") + mode + "\",\"Spell\":{\"Id\":\"C" + std::to_string(r) + "\",\"Episodes\":[";
            const int days = mode[0] == 'A' ? 1 : rng.Between(1, 10);
            for (int d = 0; d < days; ++d) {
                line += '{';
                item("Id", std::to_string(d + 1));
                item("ACC_CCUF", Valid(rng, valid, "ACC_CCUF", "01"));
                item("CC_Start_Date", "20220401");
                item("CC_Discharge_Date", "20220410");
                item("PCC_CCUF", Valid(rng, valid, "PCC_CCUF", "04"));
                item("NCC_CCUF", Valid(rng, valid, "NCC_CCUF", "13"));
                item("CCDate", "2022040" + std::to_string(1 + d % 9));
                item("PerWt", "3.000");
                item("GestLen", "40");
                item("Age_days", std::to_string(d));
                codes("CCAC", {"01", "02", "13", "52", "53"}, rng.Between(0, 3));
                close();
                line += "},";
            }
            close();
            line += "]}}";
        } else {
            line += "{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"R" + std::to_string(r) + "\",\"Episodes\":[{";
            item("Id", "1");
            item("Age", std::to_string(rng.Between(0, 99)));
            item("RenalMod", Valid(rng, valid, "RenalMod", "HD"));
            item("RenalSite", Valid(rng, valid, "RenalSite", "HOSP"));
            close();
            line += "}]}}";
        }
        line += '\n';
        file << line;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: quorvane-generate SAMPLE_PLAIN_DIR OUT_PLAIN_DIR REQUESTS_OUT [--requests N] [--seed S]\n";
        return 2;
    }
    long requests = 1000000;
    uint64_t seed = 20261224;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--requests") requests = std::atol(argv[i + 1]);
        else if (flag == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::cerr << "unknown option " << flag << "\n";
            return 2;
        }
    }
    Random rng(seed);
    std::vector<std::string> diagnoses, procedures;
    WriteClassification(argv[1], argv[2], Counts{}, rng, diagnoses, procedures);
    const auto valid = ReadValidationLists(ReadWhole(fs::path(argv[1]) / "ValidationLists.csv"));
    WriteRequests(argv[3], requests, rng, valid, diagnoses, procedures);
    return 0;
}
