#include "modelfakes.h"

#include "support/harness.h"

#include <fstream>
#include <stdexcept>

namespace gametest {

nlohmann::json dataTable(std::string_view module) {
    const auto path = support::sourceDir() / "data" / (std::string(module) + ".json");
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no data table " + path.string());
    return nlohmann::json::parse(in);
}

} // namespace gametest
