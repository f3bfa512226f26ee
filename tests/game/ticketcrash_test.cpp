// A service ticket's gold is credited once wherever the game stops on its way: the folder is taken as it
// stands at every folder sync from the credit on, and a game started on each of them ends with the gold once.
#include "gamefixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using gametest::FacadeFixture;
using nlohmann::json;
namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;

Folder readFolder(const fs::path& dir) {
    Folder out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return out;
}

void writeFolder(const fs::path& dir, const Folder& files) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) fs::remove(e.path());
    for (const auto& [name, bytes] : files)
        std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Starts on the folder as the start-up does: the record loaded, the journal replayed, tickets checked, saving
// released; answers the gold the record holds once that is written and read back.
std::int64_t goldAfterStart(FacadeFixture& f) {
    f.restart();
    f.game().ReplayJournaledCredits();
    f.game().CheckAndRedeemServiceTickets();
    EXPECT_TRUE(f.settle());
    f.game().Game_LockSavingToHDD(0);
    f.frames(3);
    f.restart();
    f.game().ReplayJournaledCredits();
    return f.record().gold;
}

TEST(ServiceTickets, ATicketPaysItsGoldOnceWhereverTheGameStops) {
    FacadeFixture f;
    auto& g = f.game();
    g.Game_LockSavingToHDD(0);
    f.player().UpdateDollar(1, 0);
    f.frames(3);
    const std::int64_t gold = f.record().gold;
    const fs::path docs = f.net.app.h.dirs().documents;
    f.net.board->addServiceTicket(f.net.serverUid(), {{"ticketInfo",
                                                       {{{"type", "gold"}, {"amount", "30"}},
                                                        {{"type", "dollar"}, {"amount", "500"}},
                                                        {{"type", "gold"}, {"amount", "-5"}},
                                                        {{"type", "gold"}, {"amount", "2.5"}},
                                                        {{"type", "gold"}, {"amount", "ten"}},
                                                        {{"type", "gold"}, {"amount", 4}}}},
                                                      {"note", "sorry"}});

    std::vector<Folder> stops;
    // After each rename from the credit on: the folder as a stop leaves it, the redeemed ticket in the
    // journal.
    f.net.app.files->onSync([&](std::string_view what, std::string_view) {
        if (what == "folder" && f.record().gold > gold) stops.push_back(readFolder(docs));
    });
    g.CheckAndRedeemServiceTickets();
    ASSERT_TRUE(f.settle());
    f.frames(3);
    f.net.app.files->onSync({});
    stops.push_back(readFolder(docs));
    EXPECT_EQ(f.record().gold, gold + 34) << "only the positive whole amounts";
    const auto ledger = f.game().GetReceiptsOfGold();
    EXPECT_NE(ledger.dump().find("sorry"), std::string::npos) << "the note is the reason";
    ASSERT_GE(stops.size(), 3u) << "the journal, the record, the journal again";

    for (std::size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE("stopped at sync " + std::to_string(i));
        writeFolder(docs, stops[i]);
        EXPECT_EQ(goldAfterStart(f), gold + 34);
    }
}

} // namespace
