#pragma once

#include <functional>
#include <string_view>
#include <utility>

namespace lib {

// Free text for developers. Only simulator builds print; elsewhere the console has no sink and says nothing.
class Console {
public:
    using Sink = std::function<void(std::string_view line)>;

    Console() = default;
    explicit Console(Sink sink) : sink_(std::move(sink)) {}
    // Standard error, one line per call.
    static Console standardError();

    void print(std::string_view line) const {
        if (sink_) sink_(line);
    }

private:
    Sink sink_;
};

} // namespace lib
