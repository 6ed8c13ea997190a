#include "support/preparedprocessor.h"

#include <memory>
#include <stdexcept>

#include "support/response.h"
#include "support/sampledata.h"

namespace quorvane::testing {

Processor& PreparedProcessor() {
    static const std::unique_ptr<Processor> processor = [] {
        auto p = std::make_unique<Processor>();
        if (!p->Prepare(SampleDataDir().c_str())) throw std::runtime_error("sample data did not prepare");
        return p;
    }();
    return *processor;
}

std::string Group(Processor& processor, std::string_view request) {
    const std::string text(request);
    return CollectText(
        [&](char* buffer, uint64_t capacity) { return processor.Process(0, text.c_str(), buffer, capacity); });
}

std::string Explain(Processor& processor, std::string_view request) {
    const std::string text(request);
    return CollectText(
        [&](char* buffer, uint64_t capacity) { return processor.Explain(text.c_str(), buffer, capacity); });
}

}  // namespace quorvane::testing
