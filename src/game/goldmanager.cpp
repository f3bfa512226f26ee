#include "game/goldmanager.h"

#include "game/jsonfields.h"

#include <algorithm>
#include <charconv>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;
using platform::BaseDirectory;

namespace {

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::string lineOf(std::int64_t time, const std::string& reason, std::int64_t free, std::int64_t real) {
    return std::to_string(time) + "," + reason + "," + std::to_string(free) + "," + std::to_string(real) +
           "\n";
}

json entryJson(std::int64_t time, const std::string& name, std::int64_t free, std::int64_t real) {
    return {{"time", time}, {"name", name}, {"amount_free", free}, {"amount_real", real}};
}

} // namespace

void GoldStats::add(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) {
    (realDelta > 0 ? gain_real : spent_real) += realDelta > 0 ? realDelta : -realDelta;
    (freeDelta > 0 ? gain_free : spent_free) += freeDelta > 0 ? freeDelta : -freeDelta;
    ++names[reason];
    balance_free = gain_free - spent_free;
    balance_real = gain_real - spent_real;
}

void GoldStats::remove(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) {
    (realDelta > 0 ? gain_real : spent_real) -= realDelta > 0 ? realDelta : -realDelta;
    (freeDelta > 0 ? gain_free : spent_free) -= freeDelta > 0 ? freeDelta : -freeDelta;
    if (auto it = names.find(reason); it != names.end() && --it->second <= 0) names.erase(it);
    balance_free = gain_free - spent_free;
    balance_real = gain_real - spent_real;
}

std::string sanitizeGoldReason(std::string_view reason) {
    std::string out;
    for (const char c : reason) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || u < 0x20 || u == 0x7f) continue;
        out += c;
    }
    if (out.size() <= GoldManager::kMaxReasonBytes) return out;
    std::size_t cut = GoldManager::kMaxReasonBytes;
    // Back up over continuation bytes, so that the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(cut);
    return out;
}

GoldManager::GoldManager(GoldManagerEnv env)
    : env_(env),
      uidLoaded_(env.model.events.subscribe("rightAfterUIDLoaded", [this](const json&) { load(); })) {}

std::optional<std::string> GoldManager::historyName() const {
    const auto uid = env_.model.services.GetUID();
    if (!uid) return std::nullopt;
    return kHistoryPrefix + *uid + kHistorySuffix;
}

void GoldManager::ensureLoaded() {
    if (loadedFor_ != env_.model.services.GetUID()) load();
}

void GoldManager::load() {
    loadedFor_ = env_.model.services.GetUID();
    entries_.clear();
    stats_ = {};
    fileSize_ = 0;
    endsInNewLine_ = true;
    readHistory();

    pending_ = json::array();
    pumpTimer_.cancel();
    const auto stored = loadUserFile(env_.model, kPendingPrefix);
    if (stored && stored->is_array()) {
        pending_ = *stored;
        schedulePump(kStartDelayMs);
    }
}

// A line is "time,reason,free,real"; the reason is what lies between the first comma and the last two, so
// that a reason written by an older build with commas in it still reads. Other lines are skipped.
void GoldManager::readHistory() {
    const auto name = historyName();
    const auto text = name ? env_.files.read(*name, BaseDirectory::Documents) : std::nullopt;
    if (!text) return;
    fileSize_ = text->size();
    endsInNewLine_ = text->empty() || text->back() == '\n';
    for (std::size_t start = 0; start < text->size();) {
        std::size_t stop = text->find('\n', start);
        if (stop == std::string::npos) stop = text->size();
        std::string_view line(text->data() + start, stop - start);
        start = std::min(stop + 1, text->size());
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find(',');
        const auto last = line.rfind(',');
        const auto second =
            last == std::string_view::npos || last == 0 ? std::string_view::npos : line.rfind(',', last - 1);
        if (first == std::string_view::npos || second == std::string_view::npos || second <= first) continue;
        const auto time = wholeNumber(line.substr(0, first));
        const auto free = wholeNumber(line.substr(second + 1, last - second - 1));
        const auto real = wholeNumber(line.substr(last + 1));
        if (!time || !free || !real) continue;
        Entry e{*time, std::string(line.substr(first + 1, second - first - 1)), *free, *real, start, true};
        stats_.add(e.name, e.free, e.real);
        entries_.push_back(std::move(e));
    }
}

bool GoldManager::appendLine(Entry& entry) {
    const auto name = historyName();
    if (!name) return false;
    auto writer = env_.files.openWrite(*name, BaseDirectory::Documents, platform::WriteMode::Append);
    if (!writer) return false;
    // A line left open by a crash is closed, so that the next one starts on a line of its own.
    const std::string bytes =
        (endsInNewLine_ ? "" : "\n") + lineOf(entry.time, entry.name, entry.free, entry.real);
    const std::size_t written = writer->write(bytes);
    writer->sync();
    writer.reset();
    if (written != bytes.size()) {
        // A part of a line would read as a line, or as a wrong one: the file goes back to what it was.
        if (written > 0) truncateTo(fileSize_);
        return false;
    }
    fileSize_ += written;
    endsInNewLine_ = true;
    entry.end = fileSize_;
    return true;
}

bool GoldManager::truncateTo(std::size_t size) {
    const auto name = historyName();
    const auto text = name ? env_.files.read(*name, BaseDirectory::Documents) : std::nullopt;
    if (!text) return false;
    // Written aside, on the disk, and only then moved into place, so that a crash or a power cut here leaves
    // the old file or the new one, never an empty one.
    const std::string temporary = *name + ".tmp";
    const std::string kept = text->substr(0, std::min(size, text->size()));
    auto writer = env_.files.openWrite(temporary, BaseDirectory::Documents, platform::WriteMode::Fresh);
    const bool written = writer && writer->write(kept) == kept.size() && writer->sync();
    writer.reset();
    if (!written || !env_.files.rename(temporary, *name, BaseDirectory::Documents)) {
        env_.files.remove(temporary, BaseDirectory::Documents);
        return false;
    }
    env_.files.syncFolder(*name, BaseDirectory::Documents);
    fileSize_ = kept.size();
    endsInNewLine_ = kept.empty() || kept.back() == '\n';
    return true;
}

void GoldManager::Report(const std::string& reason, std::int64_t freeDelta, std::int64_t realDelta) {
    ensureLoaded();
    const std::string name = sanitizeGoldReason(reason);
    const std::int64_t time = env_.model.clock.GetCurrentTime();
    Entry entry{time, name, freeDelta, realDelta};
    // The line first: it is what the record's count of lines refers to. A line that cannot be written is
    // lost from the file, but the list, the statistics and the queue still hold the change.
    entry.written = appendLine(entry);
    stats_.add(name, freeDelta, realDelta);
    entries_.push_back(entry);

    const std::int64_t pid = time * 256 + counter_++ % 255;
    json usage = {{"pid", pid}, {"name", name}, {"amount_free", freeDelta}, {"amount_real", realDelta}};
    pending_.insert(pending_.begin(), std::move(usage));
    savePending();
    pump();
}

json GoldManager::GetHistories() const {
    json out = json::array();
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        out.push_back(entryJson(it->time, it->name, it->free, it->real));
    return out;
}

json GoldManager::GetHistories(std::size_t skip, std::size_t count) const {
    json out = json::array();
    for (std::size_t i = skip; i < skip + count && i < entries_.size(); ++i) {
        const Entry& e = entries_[entries_.size() - 1 - i];
        out.push_back(entryJson(e.time, e.name, e.free, e.real));
    }
    return out;
}

json GoldLedger::GetHistories(std::size_t skip, std::size_t count) const {
    const json all = GetHistories();
    json out = json::array();
    for (std::size_t i = skip; i < skip + count && i < all.size(); ++i)
        out.push_back(all[i]);
    return out;
}

GoldStats GoldManager::GetStats() const {
    return stats_;
}

json GoldManager::pending() const {
    return pending_;
}

std::int64_t GoldManager::lineCount() {
    ensureLoaded();
    return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.written; });
}

void GoldManager::rollBackTo(std::int64_t lines) {
    if (lines < 0 || lines >= lineCount()) return;
    // Everything after the last line kept goes, also changes of this run that never reached the file.
    std::size_t keep = 0;
    std::size_t cut = 0;
    for (std::int64_t seen = 0; keep < entries_.size() && seen < lines; ++keep)
        if (entries_[keep].written) {
            ++seen;
            cut = entries_[keep].end;
        }
    if (!truncateTo(cut)) return;
    for (std::size_t i = entries_.size(); i > keep; --i) {
        const Entry& e = entries_[i - 1];
        stats_.remove(e.name, e.free, e.real);
        // Its usage, unless the server has it already: the newest one of the same change.
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (jf::text(*it, "name") == e.name && jf::integer(*it, "amount_free") == e.free &&
                jf::integer(*it, "amount_real") == e.real && jf::integerOr(*it, "pid", 0) / 256 == e.time) {
                pending_.erase(it);
                break;
            }
    }
    entries_.resize(keep);
    savePending();
}

void GoldManager::savePending() {
    saveUserFile(env_.model, kPendingPrefix, pending_);
}

void GoldManager::schedulePump(double ms) {
    pumpTimer_ = env_.model.timers.performWithDelay(ms, [this] { pump(); });
}

void GoldManager::pump() {
    if (pending_.empty()) return;
    if (inFlight_) {
        schedulePump(kRetryMs);
        return;
    }
    inFlight_ = true;
    const json usage = pending_.back();
    const json pid = jf::member(usage, "pid");
    lib::sendForOk(env_.server, lifetime_, "guAddUsage", usage, [this, pid](bool ok) {
        inFlight_ = false;
        if (!ok) {
            schedulePump(kRetryMs);
            return;
        }
        // From the oldest end: the low part of a pid wraps after 255 changes, so a newer change of the same
        // second can carry the same pid.
        for (auto it = pending_.end(); it != pending_.begin();)
            if (jf::member(*--it, "pid") == pid) {
                pending_.erase(it);
                break;
            }
        savePending();
        if (!pending_.empty()) schedulePump(1);
    });
}

} // namespace game
