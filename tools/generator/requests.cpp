#include "generator/requests.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvane::generator {

namespace {

// A compact JSON line, written token by token.
class Line {
public:
    void Clear() {
        text_.clear();
        first_ = true;
    }
    void Open(char c) {
        Separate();
        text_ += c;
        first_ = true;
    }
    void Close(char c) {
        text_ += c;
        first_ = false;
    }
    void Key(const char* name) {
        Separate();
        text_ += '"';
        text_ += name;
        text_ += "\":";
        first_ = true;
    }
    void Text(const std::string& value) {
        Separate();
        text_ += '"';
        text_ += value;  // generated codes never need escaping
        text_ += '"';
    }
    void Item(const char* name, const std::string& value) {
        Key(name);
        Text(value);
    }
    void Array(const char* name, const std::vector<std::string>& values) {
        Key(name);
        Open('[');
        for (const auto& v : values) Text(v);
        Close(']');
    }
    const std::string& Str() const { return text_; }

private:
    void Separate() {
        if (!first_) text_ += ',';
        first_ = false;
    }
    std::string text_;
    bool first_ = true;
};

// CCYYMMDD of a day counted from 1970-01-01 (proleptic Gregorian).
std::string DateText(long days) {
    days += 719468;
    const long era = days / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", year, month, day);
    return buf;
}

class RequestWriter {
public:
    RequestWriter(const ValueLists& valid, const CodePools& pools, Random& rng)
        : valid_(valid), pools_(pools), rng_(rng) {}

    const std::string& Next(long r) {
        line_.Clear();
        const int mix = rng_.Between(0, 999);
        if (mix < 700)
            Admitted(r);
        else if (mix < 840)
            Outpatient(r);
        else if (mix < 930)
            Emergency(r);
        else if (mix < 950)
            AdultCritical(r);
        else if (mix < 965)
            DailyCritical(r, false);
        else if (mix < 980)
            DailyCritical(r, true);
        else
            Renal(r);
        return line_.Str();
    }

private:
    const std::vector<std::string>& List(const std::string& name) {
        static const std::vector<std::string> kNone;
        auto it = valid_.find(name);
        return it == valid_.end() ? kNone : it->second;
    }
    // A value of the validation list `name`; empty when the sample has no such list.
    std::string Valid(const std::string& name) {
        const auto& values = List(name);
        return values.empty() ? std::string() : rng_.Pick(values);
    }
    // One of `preferred` that the list permits, else any value of the list.
    std::string Among(const std::string& name, std::vector<std::string> preferred) {
        const auto& values = List(name);
        preferred.erase(std::remove_if(preferred.begin(), preferred.end(),
                                       [&](const std::string& v) {
                                           return std::find(values.begin(), values.end(), v) == values.end();
                                       }),
                        preferred.end());
        return preferred.empty() ? Valid(name) : rng_.Pick(preferred);
    }
    // 0 .. max, small counts far more often than large ones.
    int Skewed(int max) {
        const double u = rng_.Unit();
        return std::min(max, static_cast<int>(u * u * (max + 1)));
    }
    void Start(const char* mode, long r) {
        line_.Open('{');
        line_.Item("Group", mode);
        line_.Key("Spell");
        line_.Open('{');
        line_.Item("Id", mode + std::to_string(r));
        line_.Key("Episodes");
        line_.Open('[');
    }
    void Finish() {
        line_.Close(']');
        line_.Close('}');
        line_.Close('}');
    }
    // The modes of one episode per spell.
    void StartSingle(const char* mode, long r) {
        Start(mode, r);
        line_.Open('{');
        line_.Item("Id", "1");
    }
    void FinishSingle() {
        line_.Close('}');
        Finish();
    }

    std::vector<std::string> Diagnoses(int count) {
        std::vector<std::string> codes;
        for (int i = 0; i < count; ++i) codes.push_back(rng_.PickCommon(pools_.diagnoses));
        return codes;
    }
    // Main procedures, some followed by an approach or site code or by the code they combine with.
    std::vector<std::string> Procedures(int count) {
        std::vector<std::string> codes;
        while (static_cast<int>(codes.size()) < count) {
            if (rng_.Percent(3) && count - static_cast<int>(codes.size()) >= 2) {
                const auto& pair = rng_.PickCommon(pools_.combinations);
                codes.push_back(pair.first);
                codes.push_back(pair.second);
                continue;
            }
            codes.push_back(rng_.PickCommon(pools_.procedures));
            if (rng_.Percent(15) && static_cast<int>(codes.size()) < count)
                codes.push_back(rng_.Pick(pools_.approachSite));
        }
        return codes;
    }

    void Admitted(long r) {
        Start("APC", r);
        const int episodes = rng_.Percent(80) ? 1 : rng_.Percent(70) ? 2 : 3;
        const std::string age = std::to_string(rng_.Between(0, 95)), sex = Among("SEX", {"1", "2"});
        const std::string classpat = Valid("CLASSPAT"), admisorc = Valid("ADMISORC"), admimeth = Valid("ADMIMETH");
        for (int e = 0; e < episodes; ++e) {
            line_.Open('{');
            line_.Item("Id", std::to_string(e + 1));
            line_.Item("PROCODET", "R" + std::to_string(rng_.Between(100, 999)));
            line_.Item("Age", age);
            line_.Item("SEX", sex);
            line_.Item("CLASSPAT", classpat);
            line_.Item("ADMISORC", admisorc);
            line_.Item("ADMIMETH", admimeth);
            line_.Item("DISDEST", Valid("DISDEST"));
            line_.Item("DISMETH", Valid("DISMETH"));
            const int duration = Skewed(30);
            line_.Item("EpiDur", std::to_string(duration));
            line_.Item("MAINSPEF", Valid("MAINSPEF"));
            if (rng_.Percent(10)) line_.Item("NEOCARE", Valid("NEOCARE"));
            line_.Item("TRETSPEF", Valid("TRETSPEF"));
            line_.Array("Diagnosis", Diagnoses(1 + Skewed(11)));
            line_.Array("Procedure", Procedures(rng_.Percent(40) ? 0 : 1 + Skewed(7)));
            if (rng_.Percent(3)) line_.Item("CRITICALCAREDAYS", std::to_string(rng_.Between(0, duration)));
            if (rng_.Percent(3)) line_.Item("REHABILITATIONDAYS", std::to_string(rng_.Between(0, duration)));
            if (rng_.Percent(2)) line_.Item("SPCDAYS", std::to_string(rng_.Between(0, duration)));
            line_.Close('}');
        }
        Finish();
    }

    void Outpatient(long r) {
        StartSingle("NAC", r);
        line_.Item("Age", std::to_string(rng_.Between(0, 95)));
        line_.Item("SEX", Among("SEX", {"1", "2"}));
        line_.Item("MAINSPEF", Valid("MAINSPEF"));
        const std::string tretspef = Valid("TRETSPEF");
        line_.Item("TRETSPEF", tretspef);
        line_.Item("FIRSTATT", Valid("FIRSTATT"));
        auto procedures = Procedures(rng_.Percent(60) ? 0 : 1 + Skewed(3));
        if (rng_.Percent(5)) procedures.push_back(Among("OPCS", {"X621", "X622", "X623"}));
        line_.Array("Procedure", procedures);
        if (tretspef == "315" && rng_.Percent(50)) line_.Item("SPCDAYS", std::to_string(rng_.Between(1, 3)));
        FinishSingle();
    }

    void Emergency(long r) {
        StartSingle("EM", r);
        line_.Item("Age", std::to_string(rng_.Between(0, 95)));
        if (rng_.Percent(60)) line_.Item("AEPatGroup", Valid("AEPatGroup"));
        std::vector<std::string> invest, treat;
        // Nearly every attendance records something; one side alone is completed by the mode.
        const bool none = rng_.Percent(3);
        for (int i = none ? 0 : rng_.Percent(10) ? 0 : 1 + Skewed(2); i > 0; --i) invest.push_back(Valid("Invest"));
        for (int i = none ? 0 : invest.empty() ? 1 + Skewed(2) : Skewed(2) + (rng_.Percent(80) ? 1 : 0); i > 0; --i)
            treat.push_back(Valid("Treat"));
        line_.Array("Invest", invest);
        line_.Array("Treat", treat);
        FinishSingle();
    }

    void AdultCritical(long r) {
        StartSingle("ACC", r);
        // "90" is a unit function the classification rejects; it stays rare. The others are those its
        // ACC1 table gives an HRG ("03" is valid, but has no row there).
        line_.Item("ACC_CCUF", rng_.Percent(2) ? Among("ACC_CCUF", {"90"}) : Among("ACC_CCUF", {"01", "02"}));
        const long start = 19000 + rng_.Between(0, 1500);
        const int length = Skewed(20);
        line_.Item("CC_Start_Date", DateText(start));
        line_.Item("CC_Discharge_Date", DateText(start + length));
        // Day counts that fit the period: L = CCL2D + CCL3D and R = BRSD + ARSD within it, R within L.
        const int days = length + 1;
        const int ccl3 = rng_.Between(0, days), ccl2 = rng_.Between(0, days - ccl3);
        const int arsd = rng_.Between(0, ccl2 + ccl3), brsd = rng_.Between(0, ccl2 + ccl3 - arsd);
        for (const char* item : {"BCSD", "ACSD", "RSD", "NSD", "DSD", "LSD"})
            if (rng_.Percent(40)) line_.Item(item, std::to_string(rng_.Between(0, days)));
        line_.Item("BRSD", std::to_string(brsd));
        line_.Item("ARSD", std::to_string(arsd));
        line_.Item("CCL2D", std::to_string(ccl2));
        line_.Item("CCL3D", std::to_string(ccl3));
        FinishSingle();
    }

    // Paediatric or neonatal: one episode per day of the stay.
    void DailyCritical(long r, bool neonatal) {
        Start(neonatal ? "NCC" : "PCC", r);
        const int days = rng_.Percent(2) ? rng_.Between(30, 60) : 1 + Skewed(9);
        const long start = 19000 + rng_.Between(0, 1500);
        const std::string discharge = DateText(start + days - 1),
                          procodet = "R" + std::to_string(rng_.Between(100, 999));
        const std::string unit = Valid(neonatal ? "NCC_CCUF" : "PCC_CCUF");
        const int ageAtStart = rng_.Between(0, 10), gestation = rng_.Between(24, 42);
        char weight[16];
        std::snprintf(weight, sizeof weight, "%.3f", 0.5 + rng_.Unit() * 4.0);
        for (int d = 0; d < days; ++d) {
            const bool last = d + 1 == days;
            line_.Open('{');
            line_.Item("Id", std::to_string(d + 1));
            line_.Item("PROCODET", procodet);
            line_.Item("CCDate", DateText(start + d));
            line_.Item("DISDATE", discharge);
            line_.Item("DISMETH",
                       last && rng_.Percent(5) ? Among("DISMETH", {"4"}) : Among("DISMETH", {"1", "2", "3"}));
            std::vector<std::string> activity;
            if (neonatal) {
                line_.Item("NCC_CCUF", unit);
                line_.Item("Age_days", std::to_string(std::min(30, ageAtStart + d)));
                line_.Item("GestLen", std::to_string(gestation));
                line_.Item("PerWt", weight);
                for (int i = Skewed(2); i > 0; --i) activity.push_back(Among("CCAC", {"11", "03", "01", "09", "99"}));
                if (rng_.Percent(1)) activity.push_back(Among("CCAC", {"20"}));
            } else {
                line_.Item("PCC_CCUF", unit);
                for (int i = Skewed(3); i > 0; --i)
                    activity.push_back(Among("CCAC", {"57", "58", "52", "53", "13", "99"}));
                if (rng_.Percent(10)) line_.Array("Diagnosis", Diagnoses(1));
            }
            line_.Array("CCAC", activity);
            line_.Close('}');
        }
        Finish();
    }

    void Renal(long r) {
        StartSingle("NRD", r);
        const int mod = rng_.Between(0, 99);
        line_.Item("RenalMod", Among("RenalMod", {mod < 70 ? "HD" : mod < 95 ? "PD" : "TX"}));
        line_.Item("RenalSite", Valid("RenalSite"));
        if (rng_.Percent(70)) line_.Item("RenalAccess", Valid("RenalAccess"));
        for (const char* item : {"HBV", "HCV", "HIV"})
            line_.Item(item, rng_.Percent(3) ? Among("RenalBBV", {"POS"}) : Among("RenalBBV", {"NEG"}));
        line_.Item("Age", std::to_string(rng_.Between(18, 95)));
        FinishSingle();
    }

    const ValueLists& valid_;
    const CodePools& pools_;
    Random& rng_;
    Line line_;
};

}  // namespace

void WriteRequests(std::ostream& out, long count, const ValueLists& valid, const CodePools& pools, Random& rng) {
    RequestWriter writer(valid, pools, rng);
    for (long r = 0; r < count; ++r) out << writer.Next(r) << '\n';
}

}  // namespace quorvane::generator
