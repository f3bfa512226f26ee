#pragma once

#include "lib/logsink.h"

#include <string>
#include <vector>

namespace support {

// A log sink that keeps every record, for tests of the code that writes them.
class RecordingLog final : public lib::LogSink {
public:
    struct Record {
        std::string className;
        nlohmann::json fields;
        bool withScene = false;
    };

    void log(std::string_view className, const nlohmann::json& fields, bool withScene) override {
        records.push_back({std::string(className), fields, withScene});
    }
    // The records of one class, oldest first.
    std::vector<Record> of(std::string_view className) const {
        std::vector<Record> out;
        for (const auto& r : records)
            if (r.className == className) out.push_back(r);
        return out;
    }

    std::vector<Record> records;
};

} // namespace support
