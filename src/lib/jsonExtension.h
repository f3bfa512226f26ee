#pragma once

#include "lib/logsink.h"
#include "platform/diskwriter.h"
#include "platform/files.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lib {

// The app's signed JSON files. A file is the JSON text of one value followed by the 32 lower-case hex
// characters of MD5(name + text + salt), with nothing between them; the name is the path relative to its
// directory, so a file verifies only under its own name. Anomalies never reach the player: they become log
// records, and the reader gets none and starts from its defaults.
//
//   files.save("settings.json", value);            // documents directory, save salt
//   auto v = files.load("settings.json");          // none when missing or damaged
//   auto t = files.loadDefault("data/table.json"); // plain JSON, resource directory
//   files.saveLater("player.json", value, [](bool written) { ... }); // the disk's part on the writer thread
//
// With a disk writer, the saves that the frame makes again and again (the save pass) go through saveLater:
// the frame builds the signed bytes and the writer thread writes them, in the writer's order (a file's own
// saves in turn; see platform/diskwriter.h for the order across files); a save waits for every write queued
// before it, and a read of a file waits for its queued writes.
class JsonFiles {
public:
    static constexpr std::size_t kSignatureLength = 32;
    // Whether the file reached the disk; on the frame's thread, some frames after the save.
    using Written = std::function<void(bool written)>;

    // Without a writer, saveLater writes at once.
    JsonFiles(platform::Files& files, std::string saveSalt, LogSink& log,
              platform::DiskWriter* writer = nullptr);
    JsonFiles(const JsonFiles&) = delete;
    JsonFiles& operator=(const JsonFiles&) = delete;

    // Writes the signed file in the documents directory with the save salt, after every write queued
    // before it. False when it could not be written; the file then keeps its previous content. An empty name
    // writes nothing.
    bool save(std::string_view name, const nlohmann::json& value);
    // The same, the disk's part on the writer thread: answers at once (false only for an empty name) and
    // tells `written` later. A save of a file whose last one still waits for its turn replaces that one.
    bool saveLater(std::string_view name, const nlohmann::json& value, Written written = {});
    // Returns once every queued write is done, and tells their outcomes.
    void flush();
    // Hears every save that did not reach the disk, by its name, on the frame's thread.
    void onWriteFailed(std::function<void(std::string_view name)> listener) {
        writeFailed_ = std::move(listener);
    }
    // The value of a signed file; when the file is missing, empty or fails its signature, the value of its
    // backup (tested under the same name); else none. The salt defaults to the save salt.
    std::optional<nlohmann::json> load(std::string_view name,
                                       platform::BaseDirectory base = platform::BaseDirectory::Documents,
                                       std::optional<std::string_view> salt = std::nullopt);
    // The value of a plain JSON file, such as a shipped data table, or of its backup; else none.
    std::optional<nlohmann::json>
    loadDefault(std::string_view name, platform::BaseDirectory base = platform::BaseDirectory::Resource);

    // Whether the documents directory holds the file or its backup, readable or not.
    bool hasFile(std::string_view name) const;
    // Moves a file that no longer reads, and its backup, out of the way under the first free name +
    // ".damaged" (then ".damaged2", ...), so that the next save does not write over what may still be
    // recovered by hand; logs where it went. None when there was nothing to move.
    std::optional<std::string> setAside(std::string_view name);

    static std::string sign(std::string_view name, std::string_view body, std::string_view salt);
    // The previous file during a write, and what a read falls back to.
    static std::string backupName(std::string_view name) { return "_" + std::string(name); }
    // Where a save writes before it moves the new file into place, so that a crash never leaves it short.
    static std::string temporaryName(std::string_view name) { return std::string(name) + ".tmp"; }

private:
    template <class Decode>
    std::optional<nlohmann::json> readEither(std::string_view name, platform::BaseDirectory base,
                                             const Decode& decode);
    std::optional<std::string> readFile(std::string_view name, platform::BaseDirectory base,
                                        bool recordFaults);
    std::optional<nlohmann::json> verify(std::string_view name, std::string_view text, std::string_view salt);
    // The outcome of a write: {"written": bool, "records": [[class, fields], ...]}.
    bool finishWrite(std::string_view name, const nlohmann::json& outcome);
    std::string signedContent(std::string_view name, const nlohmann::json& value);
    // A read of the file waits for its queued writes.
    void settle(std::string_view name) const;
    void record(std::string_view className, const nlohmann::json& fields) {
        log_.log(className, fields, true);
    }

    platform::Files& files_;
    std::string saveSalt_;
    LogSink& log_;
    platform::DiskWriter* writer_;
    std::function<void(std::string_view name)> writeFailed_;
    // The writer's done callbacks reach the files through it, and not once they are gone.
    std::shared_ptr<JsonFiles*> alive_ = std::make_shared<JsonFiles*>(this);
};

} // namespace lib
