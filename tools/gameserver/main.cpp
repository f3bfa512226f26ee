// The loopback game server for playing on one machine:
//   fc_gameserver [--settings FILE] [--database FILE] [--port PORT] [--gamevalues FILE]
//                 [--publicmessages FILE] [--socialfriends FILE] [--debug]
// It reads the game's build settings (the keys, and the port unless --port gives one; 0 picks a free port),
// keeps what it is told in the database file (build/gameserver.db of the working folder unless --database
// names another; made, with its folder, on the first start: never among the checked-in settings), prints
// "listening on 127.0.0.1:PORT" and serves until it is interrupted or terminated. It keeps a pool of fighters
// (players' uploads and bots), runs championships, keeps the players' reported changes of gold and checks
// gold receipts of the stand-in store against the gold products of the tuning table (data/gamevalues.json of
// the working folder unless --gamevalues gives one); --debug also answers the debug tools' commands (the
// upload of generated opponents into the pool); --publicmessages puts the operator's messages of that JSON
// list ({from_name, header, link, time}) into every player's news feed.
#include "gameserver/championships.h"
#include "gameserver/debugcommands.h"
#include "gameserver/fighterpool.h"
#include "gameserver/gameserver.h"
#include "gameserver/goldusage.h"
#include "gameserver/postoffice.h"
#include "gameserver/receipts.h"
#include "gameserver/socialfriends.h"
#include "gameserver/storage.h"
#include "httpserver/program.h"
#include "platform/files.h"
#include "platform/json.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct Args {
    std::optional<std::filesystem::path> settings;
    std::optional<std::filesystem::path> database;
    std::optional<std::uint16_t> port;
    std::filesystem::path gameValues = "data/gamevalues.json";
    std::optional<std::filesystem::path> publicMessages;
    std::optional<std::filesystem::path> socialFriends;
    bool debug = false;
    bool ok = true;
};

Args parseArgs(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings" && i + 1 < argc) {
            a.settings = argv[++i];
        } else if (arg == "--database" && i + 1 < argc) {
            a.database = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            a.port = httpserver::parsePort(argv[++i]);
            a.ok = a.ok && a.port;
        } else if (arg == "--gamevalues" && i + 1 < argc) {
            a.gameValues = argv[++i];
        } else if (arg == "--publicmessages" && i + 1 < argc) {
            a.publicMessages = argv[++i];
        } else if (arg == "--socialfriends" && i + 1 < argc) {
            a.socialFriends = argv[++i];
        } else if (arg == "--debug") {
            a.debug = true;
        } else {
            a.ok = false;
        }
    }
    return a;
}

// The gold products of the tuning table; none when it cannot be read, so that no receipt is accepted.
nlohmann::json goldProducts(const std::filesystem::path& file) {
    const auto text = platform::readWholeFile(file);
    const auto values = text ? platform::parseJson(*text) : std::nullopt;
    const nlohmann::json* gold = nullptr;
    if (values && values->is_object() && values->contains("inGameItemsForSale"))
        if (const auto& sale = (*values)["inGameItemsForSale"]; sale.is_object() && sale.contains("gold"))
            gold = &sale["gold"];
    if (gold) return *gold;
    std::fprintf(stderr, "no gold products in %s: every receipt is refused\n", file.c_str());
    return nlohmann::json::object();
}

} // namespace

int main(int argc, char** argv) {
    const Args args = parseArgs(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr,
                     "usage: fc_gameserver [--settings FILE] [--database FILE] [--port PORT] "
                     "[--gamevalues FILE] [--publicmessages FILE] [--socialfriends FILE] [--debug]\n");
        return 2;
    }
    const char* fromEnv = std::getenv(platform::kSettingsEnvironmentVariable);
    const auto path =
        platform::settingsPath(args.settings, fromEnv ? std::optional<std::string>(fromEnv) : std::nullopt,
                               std::filesystem::current_path());
    const auto settings = platform::loadSettingsOrReport(path);
    if (!settings) return 1;
    const auto keys = gameserver::keysFrom(*settings);
    if (!keys) {
        std::fprintf(stderr, "the settings lack gameServerRequestKey or gameServerResponseKey\n");
        return 1;
    }
    const auto port =
        args.port.value_or(static_cast<std::uint16_t>(settings->port("gameServerPort").value_or(0)));

    const std::filesystem::path defaultFolder = "build";
    if (std::error_code ec; !args.database) std::filesystem::create_directories(defaultFolder, ec);
    const auto databasePath = args.database.value_or(defaultFolder / "gameserver.db");
    auto database = gameserver::openStorage(databasePath);
    if (!database.storage) {
        std::fprintf(stderr, "cannot open the database %s: %s\n", databasePath.c_str(),
                     database.error.c_str());
        return 1;
    }

    httpserver::StopSignals stop;
    httpserver::raiseOpenFileLimit();
    auto server = gameserver::GameServer::start({.port = port, .keys = *keys, .storage = database.storage});
    if (!server) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    const auto board = gameserver::registerPostOffice(*server);
    if (args.publicMessages) {
        const auto text = platform::readWholeFile(*args.publicMessages);
        const auto messages = text ? platform::parseJson(*text) : std::nullopt;
        if (!messages || !messages->is_array()) {
            std::fprintf(stderr, "%s holds no list of public messages\n", args.publicMessages->c_str());
            return 1;
        }
        board->setPublicMessages(*messages);
    }
    const auto pool = gameserver::registerFighterPool(*server, board);
    if (args.socialFriends) {
        const auto text = platform::readWholeFile(*args.socialFriends);
        const auto data = text ? platform::parseJson(*text) : std::nullopt;
        if (!data || gameserver::addSocialFriends(*board, *pool, *data) == 0) {
            std::fprintf(stderr, "%s holds no social friends with the game\n", args.socialFriends->c_str());
            return 1;
        }
    }
    gameserver::registerChampionships(*server, pool);
    gameserver::registerGoldUsage(*server);
    gameserver::registerReceipts(*server, settings->text("storeReceiptKey").value_or(""),
                                 goldProducts(args.gameValues));
    if (args.debug) gameserver::registerDebugCommands(*server, pool);
    httpserver::printListening(server->port());
    stop.wait();
    return 0;
}
