#include "quorvane/batch/responsescanner.h"

#include <rapidjson/reader.h>

#include <array>
#include <cstdint>

namespace quorvane::host {
namespace {

// Where the parser stands: only these levels hold anything the summary counts.
enum class Context : uint8_t { Ignored, Root, Errors, Error, Episodes, Episode };
// What the next value is to the summary.
enum class Role : uint8_t {
    None,
    Success,
    SpellHrg,
    RootErrors,
    Episodes,
    Field,
    Message,
    Value,
    Index,
    EpisodeErrors,
    EpisodeHrg,
    ErrorElement,
    EpisodeElement
};

struct Frame {
    Context context = Context::Ignored;
    Role pending = Role::None;  // in an object: what the value after the current key is
    uint16_t seen = 0;          // in an object: the roles of the names met so far, as bits
    std::string_view text;      // an error's message or an episode's HRG
    std::string_view field;     // an error's field, value and index
    std::string_view value;
    std::string_view index;
};

Role RoleOfName(Context context, std::string_view name) {
    switch (context) {
        case Context::Root:
            if (name == "Success") return Role::Success;
            if (name == "HRG") return Role::SpellHrg;
            if (name == "Errors") return Role::RootErrors;
            if (name == "Episodes") return Role::Episodes;
            return Role::None;
        case Context::Error:
            if (name == "Field") return Role::Field;
            if (name == "Value") return Role::Value;
            if (name == "Index") return Role::Index;
            return name == "Message" ? Role::Message : Role::None;
        case Context::Episode:
            if (name == "HRG") return Role::EpisodeHrg;
            if (name == "Errors") return Role::EpisodeErrors;
            return Role::None;
        default:
            return Role::None;
    }
}

class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
public:
    explicit Handler(ResponseScanner& out) : out_(out) {}

    bool Bool(bool value) {
        Scalar(value, {});
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        Scalar(std::nullopt, {text, length});
        return true;
    }
    bool Default() {
        Scalar(std::nullopt, {});
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (Frame* frame = Top()) {
            Role role = RoleOfName(frame->context, {text, length});
            const auto bit = static_cast<uint16_t>(1u << static_cast<unsigned>(role));
            if (role != Role::None && (frame->seen & bit) != 0) role = Role::None;
            frame->seen |= bit;
            frame->pending = role;
        }
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) return Open(Context::Root);
        const Role role = TakeRole();
        return Open(role == Role::ErrorElement     ? Context::Error
                    : role == Role::EpisodeElement ? Context::Episode
                                                   : Context::Ignored);
    }
    bool StartArray() {
        const Role role = TakeRole();
        NotAnObject(role);
        return Open(role == Role::RootErrors || role == Role::EpisodeErrors ? Context::Errors
                    : role == Role::Episodes                                ? Context::Episodes
                                                                            : Context::Ignored);
    }
    bool EndObject(rapidjson::SizeType) {
        if (const Frame* frame = Top()) {
            if (frame->context == Context::Error)
                out_.errors.push_back({frame->field, frame->text, frame->value, frame->index, Whose()});
            if (frame->context == Context::Episode) {
                out_.episodeHrgs.push_back(frame->text);
                inEpisode_ = false;
            }
        }
        --depth_;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return true;
    }

private:
    // Deeper levels are never tracked: nothing the summary counts lies there.
    static constexpr size_t kTracked = 8;

    Frame* Top() { return depth_ >= 1 && depth_ <= kTracked ? &frames_[depth_ - 1] : nullptr; }

    Role TakeRole() {
        Frame* frame = Top();
        if (frame == nullptr) return Role::None;
        switch (frame->context) {
            case Context::Errors:
                return Role::ErrorElement;
            case Context::Episodes:
                return Role::EpisodeElement;
            case Context::Ignored:
                return Role::None;
            default: {
                const Role role = frame->pending;
                frame->pending = Role::None;
                return role;
            }
        }
    }

    // An error element that is not an object still counts, with no message.
    void NotAnObject(Role role) {
        if (role == Role::ErrorElement) out_.errors.push_back({{}, {}, {}, {}, Whose()});
    }

    // An episode's errors are met before its end adds its HRG.
    size_t Whose() const { return inEpisode_ ? out_.episodeHrgs.size() + 1 : 0; }

    // `text` is empty for a value that is not a text.
    void Scalar(std::optional<bool> flag, std::string_view text) {
        const Role role = TakeRole();
        NotAnObject(role);
        if (role == Role::Success) out_.success = flag;
        if (role == Role::SpellHrg) out_.spellHrg = text;
        if (role == Role::Message || role == Role::EpisodeHrg) Top()->text = text;
        if (role == Role::Field) Top()->field = text;
        if (role == Role::Value) Top()->value = text;
        if (role == Role::Index) Top()->index = text;
    }

    bool Open(Context context) {
        ++depth_;
        if (Frame* frame = Top()) {
            *frame = Frame{};
            frame->context = context;
        }
        if (context == Context::Episode) inEpisode_ = true;
        return true;
    }

    ResponseScanner& out_;
    std::array<Frame, kTracked> frames_{};
    size_t depth_ = 0;
    bool inEpisode_ = false;
};

// The error HRG of every mode: a record that carries it was not grouped.
constexpr std::string_view kErrorHrg = "UZ01Z";

bool IsGrouped(std::string_view hrg) { return !hrg.empty() && hrg != kErrorHrg; }

}  // namespace

bool ResponseScanner::Grouped(std::string_view mode) const {
    if (mode == kSpellMode) return IsGrouped(spellHrg);
    if (episodeHrgs.empty()) return false;
    for (const std::string_view hrg : episodeHrgs)
        if (!IsGrouped(hrg)) return false;
    return true;
}

void ResponseScanner::Clear() {
    success.reset();
    spellHrg = {};
    errors.clear();
    episodeHrgs.clear();
}

bool ResponseScanner::Scan(char* response) {
    Clear();
    Handler handler(*this);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(response);
    reader.Parse<rapidjson::kParseInsituFlag>(stream, handler);
    if (!reader.HasParseError()) return true;
    Clear();
    return false;
}

}  // namespace quorvane::host
