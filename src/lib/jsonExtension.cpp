#include "lib/jsonExtension.h"

#include "platform/digest.h"
#include "platform/json.h"

#include <cstdint>
#include <numeric>

namespace lib {

using nlohmann::json;
using platform::BaseDirectory;

namespace {

constexpr std::size_t kShortText = 300;
constexpr std::size_t kExcerptPart = 140;

// Files whose content must not travel in the analytics upload: the player's purchase receipts.
bool keepsContentPrivate(std::string_view name) {
    return name.starts_with("receipts_") || name.starts_with("goldpending_");
}

std::string excerpt(std::string_view text, std::string_view body) {
    if (text.size() < kShortText) return std::string(body);
    return std::string(text.substr(0, kExcerptPart)) + " ... " +
           std::string(text.substr(text.size() - kExcerptPart));
}

std::int64_t byteSum(std::string_view text) {
    return std::accumulate(text.begin(), text.end(), std::int64_t{0},
                           [](std::int64_t sum, char c) { return sum + static_cast<unsigned char>(c); });
}

json lineFeedRecord(std::string_view name, int where) {
    return {{"varchar:error", "extra crlf"}, {"text:filename", name}, {"int:where", where}};
}

} // namespace

JsonFiles::JsonFiles(platform::Files& files, std::string saveSalt, LogSink& log, platform::DiskWriter* writer)
    : files_(files), saveSalt_(std::move(saveSalt)), log_(log), writer_(writer) {}

std::string JsonFiles::sign(std::string_view name, std::string_view body, std::string_view salt) {
    std::string input;
    input.reserve(name.size() + body.size() + salt.size());
    input.append(name).append(body).append(salt);
    return platform::md5Hex(input);
}

// ---- reading ----

std::optional<std::string> JsonFiles::readFile(std::string_view name, BaseDirectory base, bool recordFaults) {
    auto text = files_.read(name, base);
    if (!text) return std::nullopt;
    // A read that yields nothing counts as no text at all.
    if (text->empty()) {
        if (recordFaults)
            record("loadFile", {{"varchar:error", "failed to read"}, {"varchar:filename", name}});
        return std::nullopt;
    }
    if (!recordFaults) return text;
    if (auto size = files_.size(name, base); size && *size != text->size()) {
        record("loadFile", {{"varchar:error", "file size does not match"},
                            {"varchar:filename", name},
                            {"int:size", *size},
                            {"int:read", text->size()}});
    }
    return text;
}

// The main file first; its backup when the main file gives no value, which is what a write interrupted by a
// crash (or a damaged disk) leaves behind.
template <class Decode>
std::optional<json> JsonFiles::readEither(std::string_view name, BaseDirectory base, const Decode& decode) {
    if (name.empty()) return std::nullopt;
    if (base == BaseDirectory::Documents) settle(name);
    if (auto text = readFile(name, base, true))
        if (auto value = decode(*text)) return value;
    if (auto text = readFile(backupName(name), base, false)) return decode(*text);
    return std::nullopt;
}

std::optional<json> JsonFiles::verify(std::string_view name, std::string_view text, std::string_view salt) {
    const std::size_t split = text.size() >= kSignatureLength ? text.size() - kSignatureLength : 0;
    const std::string_view body = text.substr(0, split);
    const std::string_view stored = text.substr(split);
    if (stored == sign(name, body, salt)) return platform::parseJson(body);
    // The valid signature is left out: the records are uploaded, and it would tell an editor what to write.
    json fields = {{"varchar:error", "signatures didn't match"},
                   {"text:filename", name},
                   {"varchar:sig", stored},
                   {"int:sum", byteSum(text)},
                   {"int:size", text.size()}};
    if (!keepsContentPrivate(name)) fields["text:jsonData"] = excerpt(text, body);
    record("decodeSpecial", fields);
    return std::nullopt;
}

std::optional<json> JsonFiles::load(std::string_view name, BaseDirectory base,
                                    std::optional<std::string_view> salt) {
    const std::string_view key = salt ? *salt : std::string_view(saveSalt_);
    return readEither(name, base, [&](std::string_view text) { return verify(name, text, key); });
}

std::optional<json> JsonFiles::loadDefault(std::string_view name, BaseDirectory base) {
    return readEither(name, base, [](std::string_view text) { return platform::parseJson(text); });
}

// ---- writing ----

// The text is encoded twice and the pieces measured, so that an unstable writer or a broken digest shows up
// in the log before it damages a file.
std::string JsonFiles::signedContent(std::string_view name, const json& value) {
    const std::string first = platform::writeJson(value);
    std::string signature = sign(name, first, saveSalt_);
    const std::size_t signatureLength = signature.size();
    if (signature.ends_with('\n')) record("crlf", lineFeedRecord(name, 1));
    if (signature.size() > kSignatureLength) {
        record("save", {{"varchar:error", "signature length is not 32"}, {"text:filename", name}});
        signature.resize(kSignatureLength);
    }
    const std::string text = platform::writeJson(value);
    if (text.size() != first.size())
        record("save", {{"varchar:error", "data length has changed"},
                        {"text:filename", name},
                        {"int:str1Len", first.size()},
                        {"int:strLen", text.size()}});
    std::string content = text + signature;
    if (content.ends_with('\n')) record("crlf", lineFeedRecord(name, 2));
    if (content.size() > text.size() + signatureLength) {
        record("save", {{"varchar:error", "data length does not match"},
                        {"text:filename", name},
                        {"int:dataLen", content.size()},
                        {"int:strLen", text.size()},
                        {"int:sigLen", signatureLength}});
        content.resize(text.size() + signatureLength);
    }
    return content;
}

namespace {

json writeOutcome(bool written, json records = json::array()) {
    return {{"written", written}, {"records", std::move(records)}};
}

// The new content goes to a temporary file first, is synced to the disk and measured there; only a complete
// file replaces the old one, which stays as the backup until the folder holds the new one for good. A power
// cut at any point leaves the old file, its backup or the new file, never an empty one. It may run on the
// writer thread: it reaches the files alone, and answers the records the frame is to log.
json writeDurably(platform::Files& files, const std::string& name, const std::string& content) {
    constexpr BaseDirectory base = BaseDirectory::Documents;
    const std::string temporary = JsonFiles::temporaryName(name);
    const std::string backup = JsonFiles::backupName(name);
    auto fail = [&](json fields) {
        files.remove(temporary, base);
        return writeOutcome(false, json::array({json::array({"saveFile", std::move(fields)})}));
    };
    // Made anew: a stale temporary file, or a link planted at its name, is dropped and never written through.
    auto writer = files.openWrite(temporary, base, platform::WriteMode::Fresh);
    if (!writer) return writeOutcome(false);
    const std::size_t wrote = writer->write(content);
    const bool synced = wrote == content.size() && writer->sync();
    writer.reset();
    const json failed = {{"varchar:error", "failed to write"}, {"varchar:filename", name}};
    if (!synced) return fail(failed);
    if (const auto onDisk = files.size(temporary, base); onDisk != content.size()) {
        return fail({{"varchar:error", "wrote size does not match"},
                     {"varchar:filename", name},
                     {"int:dataSize", content.size()},
                     {"int:wroteSize", onDisk ? static_cast<std::int64_t>(*onDisk) : -1}});
    }
    const bool backedUp = files.rename(name, backup, base);
    if (!files.rename(temporary, name, base)) {
        if (backedUp) files.rename(backup, name, base);
        return fail(failed);
    }
    // Until the rename is on the disk, the backup is what a power cut leaves.
    files.syncFolder(name, base);
    files.remove(backup, base);
    return writeOutcome(true);
}

} // namespace

bool JsonFiles::finishWrite(const json& outcome) {
    if (!outcome.is_object()) return false;
    if (auto records = outcome.find("records"); records != outcome.end() && records->is_array())
        for (const auto& r : *records)
            if (r.is_array() && r.size() == 2 && r[0].is_string()) record(r[0].get<std::string>(), r[1]);
    auto written = outcome.find("written");
    return written != outcome.end() && written->is_boolean() && written->get<bool>();
}

bool JsonFiles::save(std::string_view name, const json& value) {
    if (name.empty()) return false;
    const std::string content = signedContent(name, value);
    if (content.ends_with('\n')) record("crlf", lineFeedRecord(name, 3));
    // In order after the writes queued before it.
    if (writer_) writer_->waitIdle();
    return finishWrite(writeDurably(files_, std::string(name), content));
}

bool JsonFiles::saveLater(std::string_view name, const json& value, Written written) {
    if (name.empty()) return false;
    std::string content = signedContent(name, value);
    if (content.ends_with('\n')) record("crlf", lineFeedRecord(name, 3));
    if (!writer_) {
        const bool ok = finishWrite(writeDurably(files_, std::string(name), content));
        if (written) written(ok);
        return true;
    }
    writer_->queue(
        std::string(name),
        [&files = files_, file = std::string(name), bytes = std::move(content)] {
            return writeDurably(files, file, bytes);
        },
        [alive = std::weak_ptr<JsonFiles*>(alive_), written = std::move(written)](const json& outcome) {
            auto self = alive.lock();
            if (!self) return;
            const bool ok = (*self)->finishWrite(outcome);
            if (written) written(ok);
        });
    return true;
}

void JsonFiles::flush() {
    if (writer_) writer_->flush();
}

void JsonFiles::settle(std::string_view name) const {
    if (writer_ && !name.empty()) writer_->waitFor(name);
}

// ---- damaged files ----

bool JsonFiles::hasFile(std::string_view name) const {
    constexpr BaseDirectory base = BaseDirectory::Documents;
    settle(name);
    return !name.empty() && (files_.exists(name, base) || files_.exists(backupName(name), base));
}

std::optional<std::string> JsonFiles::setAside(std::string_view name) {
    constexpr BaseDirectory base = BaseDirectory::Documents;
    constexpr int kMaxCopies = 1000;
    if (!hasFile(name)) return std::nullopt;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string aside = std::string(name) + ".damaged" + (n > 1 ? std::to_string(n) : "");
        if (files_.exists(aside, base) || files_.exists(backupName(aside), base)) continue;
        bool moved = false;
        if (files_.exists(name, base)) moved = files_.rename(name, aside, base);
        if (files_.exists(backupName(name), base))
            moved = files_.rename(backupName(name), backupName(aside), base) || moved;
        if (!moved) return std::nullopt;
        record("loadFile",
               {{"varchar:error", "set aside"}, {"varchar:filename", name}, {"varchar:aside", aside}});
        return aside;
    }
    return std::nullopt;
}

} // namespace lib
