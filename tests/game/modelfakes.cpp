/*
 * Reads JSON tables from the source tree and builds the small JSON shapes that condition tests
 * use. Both table functions go through tableIn, which reads the file afresh on every call.
 */
#include "modelfakes.h"

#include "support/harness.h"

#include <fstream>
#include <stdexcept>

namespace gametest {

namespace {

nlohmann::json tableIn(std::string_view folder, std::string_view module) {
    const auto path = support::sourceDir() / folder / (std::string(module) + ".json");
    std::ifstream in(path);
    // A file that cannot be opened throws here with its path, and malformed JSON throws from
    // parse, so neither gives an empty table.
    if (!in) throw std::runtime_error("no data table " + path.string());
    return nlohmann::json::parse(in);
}

} // namespace

nlohmann::json dataTable(std::string_view module) {
    return tableIn("data", module);
}

std::set<std::string> keysOf(const nlohmann::json& map) {
    std::set<std::string> out;
    for (const auto& [k, v] : map.items())
        out.insert(k);
    return out;
}

nlohmann::json clause(const nlohmann::json& a, const char* op, const nlohmann::json& b) {
    return {{"operator", op}, {"operand", {a, b}}};
}

nlohmann::json one(const nlohmann::json& clause) {
    // The explicit arrays give exactly [[clause]]; nested braces alone could be taken for another
    // JSON shape.
    return nlohmann::json::array({nlohmann::json::array({clause})});
}

nlohmann::json contentTable(std::string_view module) {
    return tableIn("content", module);
}

} // namespace gametest
