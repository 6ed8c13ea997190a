#include "quorvane/serve/httpapi.h"

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "quorvane/batch/requestcheck.h"
#include "quorvane/core/hosterror.h"
#include "quorvane/serve/webpage.h"

namespace quorvane::host {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json";
constexpr const char* kLines = "application/x-ndjson";
// Each write of a streamed answer holds about this much, whatever the body's size.
constexpr size_t kChunkBytes = 64 * 1024;
// The first size of a worker's response buffer, as `group` takes it.
constexpr uint64_t kFirstBuffer = 64 * 1024;

// A POST route answers each request text through one plug-in call: grouping, or its explanation.
using Answer = std::optional<std::string_view> (Grouper::*)(const char* request, ResponseBuffer& buffer,
                                                            uint64_t maxBytes) const;

struct Route {
    const char* path;
    const char* method;  // GET routes answer HEAD too
};
constexpr Route kRoutes[] = {
    {"/", "GET"}, {"/schema", "GET"}, {"/health", "GET"}, {"/group", "POST"}, {"/explain", "POST"}};

std::string RouteList() {
    std::string list;
    for (size_t i = 0; i < std::size(kRoutes); ++i)
        list += (i == 0 ? "" : i + 1 == std::size(kRoutes) ? " and " : ", ") + std::string(kRoutes[i].path);
    return list;
}

const Route* FindRoute(const std::string& path) {
    for (const Route& route : kRoutes)
        if (path == route.path) return &route;
    return nullptr;
}

std::string ErrorJson(const std::string& message) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("Error");
    writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    writer.EndObject();
    return text.GetString();
}

void Refuse(Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(ErrorJson(message), kJson);
}

void RefuseTooLarge(Response& response, size_t maxBody) {
    Refuse(response, 413, "the body is larger than the server takes (" + std::to_string(maxBody) + " bytes)");
}

// The media type without its parameters, such as "; charset=utf-8".
std::string MediaType(const Request& request) {
    std::string type = request.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

bool IsChunked(const Request& request) {
    std::string coding = request.get_header_value("Transfer-Encoding");
    for (char& c : coding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return coding == "chunked";
}

bool HasBody(const Request& request) {
    return IsChunked(request) ||
           (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0");
}

// The status and text for a request whose reading stopped short, when the handler set none.
void AnswerFault(Response& response, size_t maxBody) {
    switch (ServedRequest::Current().Fault()) {
        case ReadFault::kTimedOut:
            Refuse(response, 408, "the request did not arrive in time");
            return;
        case ReadFault::kHeadTooLarge:
            Refuse(response, 431,
                   "the request line and headers are larger than " +
                       std::to_string(ConnectionLimits{}.headBytes / 1024) + " KiB");
            return;
        case ReadFault::kBodyTooLarge:
            RefuseTooLarge(response, maxBody);
            return;
        case ReadFault::kNone:
            break;
    }
}

// The words for what the library itself refuses before a route sees the request.
std::string LibraryRefusal(int status) {
    switch (status) {
        case 400:
            return "the request line or its headers are malformed";
        case 414:
            return "the request target is longer than " + std::to_string(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH) + " bytes";
        case 416:
            return "the Range header is malformed";
        default:
            return "the request cannot be served (status " + std::to_string(status) + ")";
    }
}

std::string HealthJson(const std::string& schema, const std::string& dataName) {
    rapidjson::Document document;
    document.Parse(schema.c_str());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("status");
    writer.String("ok");
    writer.Key("data");
    writer.String(dataName.c_str());
    writer.Key("modes");
    writer.StartArray();
    const rapidjson::Value* modes = rapidjson::Pointer("/SpellEpisode/Modes").Get(document);
    if (modes != nullptr && modes->IsArray())
        for (const rapidjson::Value& mode : modes->GetArray())
            if (const rapidjson::Value* name = rapidjson::Pointer("/Name").Get(mode);
                name != nullptr && name->IsString())
                writer.String(name->GetString());
    writer.EndArray();
    writer.EndObject();
    return text.GetString();
}

ResponseBuffer& WorkerBuffer() {
    thread_local ResponseBuffer buffer(kFirstBuffer);
    return buffer;
}

// The lines of an x-ndjson body, cut in place as `quorvane group` cuts a file: a leading byte order
// mark is skipped, each line feed ends a line, and the body's end ends the last one.
struct Lines {
    std::string text;
    std::vector<size_t> starts;
    size_t next = 0;

    explicit Lines(std::string body) : text(std::move(body)) {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        if (!text.empty() && text.back() != '\n') text += '\n';
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            starts.push_back(start);
            text[end] = '\0';
            start = end + 1;
        }
    }
};

void AnswerOne(const std::string& body, const Grouper& grouper, Answer answer, ServiceCounts& counts,
               Response& response) {
    // A NUL would end the text the plug-in sees, so it would answer only the part before it.
    const bool holdsNul = body.find('\0') != std::string::npos;
    ResponseBuffer& buffer = WorkerBuffer();
    const std::optional<std::string_view> answered =
        holdsNul ? std::string_view("{}") : (grouper.*answer)(body.c_str(), buffer, kDefaultMaxResponse);
    if (!answered) {
        Refuse(response, 500,
               "the response is longer than the server sends (" + std::to_string(kDefaultMaxResponse) + " bytes)");
    } else if (const std::string why = *answered == "{}" ? WhyNotARequest(body) : ""; !why.empty()) {
        Refuse(response, 400, why);
    } else {
        counts.Record(*answered != "{}");
        response.set_content(answered->data(), answered->size(), kJson);
    }
    buffer.GiveBack();
}

// Streams the answers line for line as they are made: a large body is answered in bounded memory.
void AnswerLines(std::string body, const Grouper& grouper, Answer answer, ServiceCounts& counts, Response& response) {
    auto lines = std::make_shared<Lines>(std::move(body));
    if (lines->starts.empty()) {
        Refuse(response, 400, "the body holds no requests");
        return;
    }
    response.set_chunked_content_provider(kLines, [lines, &grouper, answer, &counts](size_t, httplib::DataSink& sink) {
        ResponseBuffer& buffer = WorkerBuffer();
        std::string chunk;
        try {
            while (lines->next < lines->starts.size() && chunk.size() < kChunkBytes) {
                // A response too long to take is answered {} in its place, as `group` answers it.
                const std::string_view answered =
                    (grouper.*answer)(lines->text.data() + lines->starts[lines->next++], buffer, kDefaultMaxResponse)
                        .value_or("{}");
                chunk.append(answered);
                chunk += '\n';
                counts.Record(answered != "{}");
                buffer.GiveBack();
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quorvane: a request failed: %s\n", error.what());
            return false;
        }
        if (!sink.write(chunk.data(), chunk.size())) return false;
        if (lines->next == lines->starts.size()) sink.done();
        return true;
    });
}

}  // namespace

void ServiceCounts::Answered(int status) {
    if (status >= kFirst && status < kFirst + static_cast<int>(statuses_.size())) ++statuses_[status - kFirst];
}

uint64_t ServiceCounts::Requests() const {
    uint64_t total = 0;
    for (const auto& count : statuses_) total += count;
    return total;
}

std::string ServiceCounts::ByStatus() const {
    std::string text;
    for (size_t i = 0; i < statuses_.size(); ++i)
        if (const uint64_t count = statuses_[i]; count > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(kFirst + i) + ": " + std::to_string(count);
    return text;
}

HttpApi::HttpApi(const Grouper& grouper, ApiSettings settings, ServiceCounts& counts)
    : grouper_(grouper),
      settings_(std::move(settings)),
      counts_(counts),
      schema_(grouper.Schema()),
      health_(HealthJson(schema_, settings_.dataName)) {}

void HttpApi::Install(GuardedServer& server) const {
    const ApiSettings& settings = settings_;

    // Why a request is refused before its body is read; empty when it goes on to its route.
    auto refusal = [&settings](const Request& request, Response& response) {
        const Route* route = FindRoute(request.path);
        if (route == nullptr) {
            Refuse(response, 404, "nothing is served here; the paths are " + RouteList());
            return true;
        }
        const std::string origin = request.get_header_value("Origin");
        const bool sameOrigin = origin.empty() || origin == "http://" + request.get_header_value("Host");
        const bool allowedOrigin = !settings.allowOrigin.empty() && origin == settings.allowOrigin;
        if (!sameOrigin && !allowedOrigin) {
            Refuse(response, 403, "requests from other origins are not served");
            return true;
        }
        const bool isPost = std::strcmp(route->method, "POST") == 0;
        if (allowedOrigin) {
            response.set_header("Access-Control-Allow-Origin", origin);
            response.set_header("Vary", "Origin");
            if (request.method == "OPTIONS") {
                response.status = 204;
                response.set_header("Access-Control-Allow-Methods", isPost ? "POST" : "GET, HEAD");
                response.set_header("Access-Control-Allow-Headers", "Content-Type");
                response.set_header("Access-Control-Max-Age", "600");
                return true;
            }
        }
        const bool methodFits = isPost ? request.method == "POST" : request.method == "GET" || request.method == "HEAD";
        if (!methodFits) {
            response.set_header("Allow", isPost ? "POST" : "GET, HEAD");
            Refuse(response, 405, std::string(route->path) + " takes " + (isPost ? "POST" : "GET"));
            return true;
        }
        if (!isPost) return false;
        const std::string type = MediaType(request);
        if (type != kJson && type != kLines) {
            Refuse(response, 415,
                   "the body must be application/json (one request) or application/x-ndjson (one request a line)");
            return true;
        }
        if (!IsChunked(request) && !request.has_header("Content-Length")) {
            Refuse(response, 411, "the body needs a Content-Length or the chunked transfer coding");
            return true;
        }
        if (!IsChunked(request) && request.get_header_value<uint64_t>("Content-Length") > settings.maxBody) {
            RefuseTooLarge(response, settings.maxBody);
            return true;
        }
        return false;
    };

    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

    // A refused body is never read: a client that waits for 100 Continue is told before it sends it.
    server.set_expect_100_continue_handler([refusal](const Request& request, Response& response) {
        if (!refusal(request, response)) return 100;
        ServedRequest::Current().CloseAfterResponse();
        return response.status;
    });
    server.set_pre_routing_handler([refusal](const Request& request, Response& response) {
        // The whole body answers a Range request: several ranges of one text make a response many
        // times its size. The request is the library's own, not const where it lives.
        const_cast<Request&>(request).ranges.clear();
        const bool refused = refusal(request, response);
        // A body that no route reads would be taken for the next request.
        if (HasBody(request) && (refused || request.method != "POST")) ServedRequest::Current().CloseAfterResponse();
        return refused ? httplib::Server::HandlerResponse::Handled : httplib::Server::HandlerResponse::Unhandled;
    });
    // Refusals with no words yet are the library's, of a request it could not read whole or make sense
    // of; where the next request would start is not known then, so the connection ends.
    server.set_error_handler([maxBody = settings.maxBody](const Request&, Response& response) {
        if (!response.body.empty()) return;
        ServedRequest::Current().CloseAfterResponse();
        AnswerFault(response, maxBody);
        if (response.body.empty()) Refuse(response, response.status, LibraryRefusal(response.status));
    });
    server.set_exception_handler([](const Request&, Response& response, std::exception_ptr failure) {
        std::fprintf(stderr, "quorvane: a request failed: %s\n", FailureText(failure).c_str());
        Refuse(response, 500, "the server failed to answer this request");
    });
    server.set_logger(
        [&counts = counts_](const Request&, const Response& response) { counts.Answered(response.status); });

    server.Get("/", [](const Request&, Response& response) {
        response.set_header("Content-Security-Policy",
                            "default-src 'none'; connect-src 'self'; script-src 'unsafe-inline'; "
                            "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
                            "frame-ancestors 'none'");
        const std::string_view page = WebPage();
        response.set_content(page.data(), page.size(), "text/html; charset=utf-8");
    });
    server.Get("/schema", [this](const Request&, Response& response) { response.set_content(schema_, kJson); });
    server.Get("/health", [this](const Request&, Response& response) { response.set_content(health_, kJson); });

    auto answering = [this](Answer answer) {
        return [this, answer](const Request& request, Response& response, const httplib::ContentReader& read) {
            const size_t maxBody = settings_.maxBody;
            std::string body;
            if (!IsChunked(request)) body.reserve(request.get_header_value<uint64_t>("Content-Length"));
            bool tooLarge = false;
            const bool whole = read([&](const char* data, size_t length) {
                tooLarge = body.size() + length > maxBody;
                if (!tooLarge) body.append(data, length);
                return !tooLarge;
            });
            if (!whole) {
                ServedRequest::Current().CloseAfterResponse();
                if (tooLarge)
                    RefuseTooLarge(response, maxBody);
                else if (ServedRequest::Current().Fault() != ReadFault::kNone)
                    AnswerFault(response, maxBody);
                else
                    Refuse(response, 400, "the body ended before its length or its last chunk");
                return;
            }
            if (MediaType(request) == kLines)
                AnswerLines(std::move(body), grouper_, answer, counts_, response);
            else
                AnswerOne(body, grouper_, answer, counts_, response);
        };
    };
    server.Post("/group", answering(&Grouper::Process));
    server.Post("/explain", answering(&Grouper::Explain));
}

}  // namespace quorvane::host
