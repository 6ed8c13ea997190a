#include "support/preparedprocessor.h"

#include <memory>
#include <stdexcept>
#include <vector>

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
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int32_t result = processor.Process(0, text.c_str(), buffer.data(), buffer.size());
        if (result <= 0) throw std::runtime_error("no response");
        if (static_cast<size_t>(result) <= buffer.size() && buffer[result - 1] == '\0') return std::string(buffer.data(), result - 1);
        buffer.resize(static_cast<size_t>(result) + 1);
    }
}

}  // namespace quorvane::testing
