// The README tells what is so: the screens it names for --scene open, and its layout names every folder.
#include "support/appfixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The rows of the README's table under the heading, split into cells.
std::vector<std::vector<std::string>> tableUnder(const std::string& heading) {
    std::ifstream in(support::sourceDir() / "README.md");
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## ")) inside = line == "## " + heading;
        if (!inside || !line.starts_with("| ") || line.starts_with("|---")) continue;
        std::vector<std::string> cells;
        std::istringstream cut(line.substr(1));
        for (std::string cell; std::getline(cut, cell, '|');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The texts between backticks.
std::vector<std::string> quoted(const std::string& cell) {
    std::vector<std::string> out;
    for (auto open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        const auto close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        out.push_back(cell.substr(open + 1, close - open - 1));
        open = close;
    }
    return out;
}

TEST(Readme, EveryScreenItNamesForTheSceneOptionIsRegistered) {
    support::AppFixture f(nullptr, {.simulator = true});
    int names = 0;
    for (const auto& row : tableUnder("Screens")) {
        ASSERT_EQ(row.size(), 3u) << row.front();
        for (const auto& name : quoted(row[2])) {
            if (name.starts_with("--")) continue;
            ++names;
            EXPECT_TRUE(f.game->platform().scenes().isRegistered(name)) << name;
        }
    }
    EXPECT_GT(names, 20) << "the table was read";
}

TEST(Readme, TheLayoutNamesEveryFolderOfTheRepository) {
    std::set<std::string> listed;
    for (const auto& row : tableUnder("Layout"))
        for (const auto& folder : quoted(row.front()))
            listed.insert(folder.substr(0, folder.find('/')));
    // What the build and the tools leave in a checkout is no part of it.
    const std::set<std::string> made = {".git", "build", "out", ".cache"};
    for (const auto& entry : fs::directory_iterator(support::sourceDir())) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || made.contains(name)) continue;
        EXPECT_TRUE(listed.contains(name)) << name;
    }
}

} // namespace
