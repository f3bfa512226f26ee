/*
 * A collection of free helpers for game code: random draws, deep merging and dumping of JSON
 * records, UTF-8 checks, number formatting, picture lookup, name filtering, and small device and
 * file tasks. The helpers keep no state between calls: the generator, localizer, display, file
 * access and word list are passed in by the caller. Random picks go through one bounded index
 * draw, record merging recurses between a record step and a list step, and the word checks share
 * one definition of a word byte. Unsuitable input mostly gives an empty result or leaves the
 * target unchanged instead of throwing.
 */
#include "lib/util.h"

#include "game/jsonfields.h"
#include "lib/localizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lib {

using nlohmann::json;

// ---- random values ----

double RandFraction(Rng& rng) {
    // The distribution is rebuilt for each draw, so the generator holds all the state. Equal seeds
    // repeat a sequence only with the same standard library, since distribution algorithms are not
    // standardised.
    return std::uniform_real_distribution<double>(0, 1)(rng);
}

std::int64_t RandInt(Rng& rng, std::int64_t a, std::int64_t b) {
    return std::uniform_int_distribution<std::int64_t>(a, b)(rng);
}

// C++ division truncates toward zero, so the quotient is one too high when the signs differ and a
// remainder is left. For -7 and 2, the quotient -3 with remainder -1 becomes -4; -6 and 2 divide
// evenly and stay at -3.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

namespace {

// The size must be at least 1: with 0 the range would run from 0 to -1, which the distribution
// does not allow. The callers below rule out empty containers first.
std::size_t randomIndex(Rng& rng, std::size_t size) {
    return static_cast<std::size_t>(RandInt(rng, 0, static_cast<std::int64_t>(size) - 1));
}

} // namespace

std::string GetRandomString(Rng& rng, std::size_t n) {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(n, ' ');
    for (char& c : out)
        c = kAlphabet[randomIndex(rng, kAlphabet.size())];
    return out;
}

std::optional<std::pair<std::string, json>> TableRandomPick(Rng& rng, const json& record) {
    if (!record.is_object() || record.empty()) return std::nullopt;
    // Object iterators cannot jump, so this walks to the drawn position in linear time. The
    // default json type keeps keys sorted, so the pick depends on the key set and not on insertion
    // order.
    auto it = std::next(record.begin(), static_cast<std::ptrdiff_t>(randomIndex(rng, record.size())));
    return std::pair{it.key(), TableClone(it.value())};
}

// Each position in turn takes an element drawn from what is left of a working copy.
json& ArrayRandomizeOrder(Rng& rng, json& list) {
    if (!list.is_array()) return list;
    // The copy shrinks by one for each slot filled, so it still holds an element at every draw and
    // each original element is used exactly once. Erasing from the middle makes the shuffle
    // quadratic in the list's length.
    json left = list;
    for (auto& slot : list) {
        const std::size_t i = randomIndex(rng, left.size());
        slot = std::move(left[i]);
        left.erase(i);
    }
    return list;
}

std::optional<json> ArrayRandomPick(Rng& rng, const json& list) {
    if (!list.is_array() || list.empty()) return std::nullopt;
    return list[randomIndex(rng, list.size())];
}

// ---- records ----

std::optional<std::vector<std::string>> TableKeys(const json& record) {
    if (!record.is_object()) return std::nullopt;
    std::vector<std::string> keys;
    keys.reserve(record.size());
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    return keys;
}

namespace {

void mergeValue(json& destination, const json& source, ListMerge lists);

// Entries of the destination beyond the source's length are kept: [1, 2, 3] merged with [9] gives
// [9, 2, 3]. A destination that is not a list starts again as an empty one and so receives every
// source entry.
void mergeList(json& destination, const json& source, ListMerge lists) {
    if (!destination.is_array()) destination = json::array();
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i < destination.size())
            mergeValue(destination[i], source[i], lists);
        else
            destination.push_back(source[i]);
    }
}

// Picks the merge by the source's kind alone, and recurses through the record and list steps for
// nested values. A null in the source is a plain value here: it overwrites the old value and does
// not remove the key.
void mergeValue(json& destination, const json& source, ListMerge lists) {
    if (source.is_object())
        TableCopyProperties(destination, source, lists);
    else if (source.is_array() && lists == ListMerge::ByPosition)
        mergeList(destination, source, lists);
    else
        destination = source;
}

} // namespace

json& TableCopyProperties(json& destination, const json& source, ListMerge lists) {
    if (!source.is_object()) return destination;
    // An empty source record still turns a plain destination into an empty record, because this
    // runs before the loop.
    if (!destination.is_object()) destination = json::object();
    // Indexing with a key the destination lacks inserts a null there, which the merge then fills.
    // Keys found only in the destination are left alone.
    for (const auto& [key, value] : source.items())
        mergeValue(destination[key], value, lists);
    return destination;
}

namespace {

// Negative indents count as 0; without the bound the cast would turn them into an enormous length.
std::string spaces(int n) {
    return std::string(static_cast<std::size_t>(std::max(0, n)), ' ');
}

// Numbers as the console writes them: whole numbers without a fraction.
std::string numberText(const json& n) {
    // Integers keep all their digits through dump(). Floats go through %.14g, which writes 3.0 as
    // 3 and 0.1 as 0.1, where dump() would write 3.0.
    if (!n.is_number_float()) return n.dump();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", n.get<double>());
    return buf;
}

// Lists dump like records keyed from 1.
template <class Fn>
void forEachEntry(const json& record, Fn&& fn) {
    if (record.is_array()) {
        for (std::size_t i = 0; i < record.size(); ++i)
            fn(std::to_string(i + 1), record[i]);
    } else {
        for (const auto& [key, value] : record.items())
            fn(key, value);
    }
}

// The dump of a text, a number or a boolean; none for the kinds a record dump handles itself.
std::optional<std::string> scalarDump(const json& value, int indent) {
    if (value.is_string()) return spaces(indent) + value.get<std::string>() + "\n";
    if (value.is_number()) return spaces(indent) + numberText(value) + "\n";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return std::nullopt;
}

bool isRecord(const json& v) {
    return v.is_object() || v.is_array();
}

// The address tells values apart only while they stay in place: a copy of the same record prints a
// different one.
std::string identity(const json& v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "table: %p", static_cast<const void*>(&v));
    return buf;
}

} // namespace

// A nested record starts on its own line, two spaces deeper, while a plain value follows its key
// and so is dumped with indent 0. {"a": {"b": 1}} gives "a:" and, below it, "  b: 1". A null gives
// an empty text.
std::string TableToString(const json& value, int indent) {
    if (auto s = scalarDump(value, indent)) return *s;
    if (!isRecord(value)) return "";
    std::string out;
    forEachEntry(value, [&](const std::string& key, const json& v) {
        if (isRecord(v))
            out += spaces(indent) + key + ":\n" + TableToString(v, indent + 2);
        else
            out += spaces(indent) + key + ": " + TableToString(v, 0);
    });
    return out;
}

std::string TableToStringEx(const json& value, int indent, bool skipUnderscore) {
    // The bound counts spaces, not levels. Each level adds 2, so a dump begun at 0 writes records
    // at indents 0 to 32, seventeen levels, and gives nothing for deeper ones.
    if (indent > 32) return "";
    if (auto s = scalarDump(value, indent)) return *s;
    if (!isRecord(value)) return "";
    std::string out = spaces(indent) + "[" + identity(value) + "]\n";
    forEachEntry(value, [&](const std::string& key, const json& v) {
        // Skipping the key drops everything nested under it too.
        if (skipUnderscore && key.starts_with('_')) return;
        if (isRecord(v))
            out += spaces(indent) + key + ": [" + identity(value) + "]\n" +
                   TableToStringEx(v, indent + 2, skipUnderscore);
        else
            out += spaces(indent) + key + ": " + TableToStringEx(v, 0, skipUnderscore);
    });
    return out;
}

// ---- UTF-8 ----

int Utf8CharBytes(std::string_view text, std::size_t position) {
    if (position >= text.size()) return 1;
    const auto lead = static_cast<unsigned char>(text[position]);
    // Lead bytes 192 and 193 could only begin overlong forms and those above 244 would pass
    // U+10FFFF, so they fall through to 1, as continuation bytes do. The bytes that follow the
    // lead are not examined.
    if (lead >= 194 && lead <= 223) return 2;
    if (lead >= 224 && lead <= 239) return 3;
    if (lead >= 240 && lead <= 244) return 4;
    return 1;
}

// Counts by lead bytes without validating. A sequence cut off at the end still counts as one
// character: the step then passes the end and the loop stops.
std::size_t Utf8Len(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += static_cast<std::size_t>(Utf8CharBytes(text, i)))
        ++count;
    return count;
}

// Decodes each character to its code point and then judges the number. For the bytes E2 82 AC the
// lead leaves 2, the next byte makes 0x82 and the last 0x20AC, which a three-byte form may hold.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = lead;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, code = lead & 0x07;
        else
            return false;
        // The bytes left include the lead, so they must outnumber the continuation bytes. This
        // keeps the reads in the loop below inside the text.
        if (text.size() - i <= static_cast<std::size_t>(extra) && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // The smallest code point that needs each length, indexed by the number of continuation
        // bytes. E0 80 80 decodes to 0, below 0x800, and is rejected as overlong.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Works on bytes without a locale, so the length never changes and multi-byte characters are not
// damaged.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ---- numbers ----

std::string FormatNumberWithComma(Localizer& localizer, double number, int decimals) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // "0".
    if (!(number >= 0)) return "0";
    const double wholePart = std::trunc(number);
    // Converting a double beyond the 64-bit range is undefined, so amounts from this bound up,
    // just under 2^64, become the largest integer.
    constexpr double kLargest = 1.8e19;
    std::uint64_t whole = wholePart >= kLargest ? std::numeric_limits<std::uint64_t>::max()
                                                : static_cast<std::uint64_t>(wholePart);
    std::string fraction;
    if (decimals > 0) {
        // Fifteen digits keep the scaled fraction well within what llround can return.
        decimals = std::min(decimals, 15);
        const double scale = std::pow(10.0, decimals);
        auto rounded = static_cast<std::uint64_t>(std::llround((number - wholePart) * scale));
        // A fraction that rounds up to a whole one carries into the whole part.
        if (rounded >= static_cast<std::uint64_t>(scale)) {
            ++whole;
            rounded = 0;
        }
        if (rounded > 0) {
            std::string digits = std::to_string(rounded);
            // Zeros in front restore the places lost in the integer: 0.05 with 2 decimals gives 5,
            // padded to "05". Trailing zeros stay, so 0.5 gives "50".
            fraction = localizer.localize("Decimal Point") +
                       std::string(static_cast<std::size_t>(decimals) - digits.size(), '0') + digits;
        }
    }
    if (whole == 0) return "0" + fraction;
    std::vector<unsigned> groups; // from the right
    // 1000005 splits into 5, 0 and 1. The highest group is printed bare and the others are padded
    // to three digits, giving 1, 000 and 005 with separators between.
    for (; whole > 0; whole /= 1000)
        groups.push_back(static_cast<unsigned>(whole % 1000));
    const std::string separator = localizer.localize("Numerical Separator");
    std::string out = std::to_string(groups.back());
    for (auto it = std::next(groups.rbegin()); it != groups.rend(); ++it) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%03u", *it);
        out += separator + buf;
    }
    return out + fraction;
}

// The sign is taken off first because the grouping function answers "0" for negatives. Scaling
// then leaves a fraction that the call with 0 decimals drops: 12,345,678 becomes 12.345678 and
// prints as "12 M".
std::string FormatNumberWithCommaForMoney(Localizer& localizer, double number, bool noAbbreviation) {
    const bool negative = number < 0;
    if (negative) number = -number;
    const char* suffix = "";
    if (!noAbbreviation) {
        if (number >= 1e13) {
            number /= 1e12;
            suffix = " T";
        } else if (number >= 1e10) {
            number /= 1e9;
            suffix = " B";
        } else if (number > 1e7) {
            number /= 1e6;
            suffix = " M";
        }
    }
    return (negative ? "-" : "") + FormatNumberWithComma(localizer, number, 0) + suffix;
}

// ---- drawing ----

std::shared_ptr<platform::Polygon> PolygonFill(platform::Display& display, platform::Group* parent,
                                               const std::vector<platform::Point>& points,
                                               platform::Color color) {
    if (points.size() < 3) return nullptr;
    // The box starts from the first point, not from an empty box, so the origin is not drawn into
    // it by mistake.
    platform::Bounds box = platform::Bounds::around(points.front());
    for (const auto& p : points)
        box = box.united(platform::Bounds::around(p));
    // The display centres a polygon's vertices on their box, so the box's centre places it.
    const platform::Point centre = box.center();
    auto polygon = display.newPolygon(parent, centre.x, centre.y, points);
    polygon->setFillColor(color);
    return polygon;
}

std::shared_ptr<platform::Image> alternativeNewImage(platform::Display& display, platform::Group* parent,
                                                     const std::string& path,
                                                     platform::BaseDirectory content) {
    auto image = display.newImage(parent, path, content);
    // When the caller already asked for the app's resources, a second identical attempt is
    // skipped.
    if (!image && content != platform::BaseDirectory::Resource)
        image = display.newImage(parent, path, platform::BaseDirectory::Resource);
    return image;
}

std::shared_ptr<platform::Image> alternativeNewImageSheet(platform::Display& display, platform::Group* parent,
                                                          const std::string& path,
                                                          const platform::Image::Region& frame,
                                                          platform::BaseDirectory content) {
    auto image = alternativeNewImage(display, parent, path, content);
    if (image) {
        // What lies outside the picture shows nothing, rather than a stretched picture.
        const auto size = image->naturalSize();
        platform::Image::Region r = frame;
        // The corner is clamped before the size, because the room left for the size depends on it
        // and must not be negative. In a picture 100 wide, a part at 80 with width 50 is cut to
        // 20, and one at 120 becomes 100 with width 0.
        r.u = std::clamp(r.u, 0.0, static_cast<double>(size.width));
        r.v = std::clamp(r.v, 0.0, static_cast<double>(size.height));
        r.w = std::clamp(r.w, 0.0, size.width - r.u);
        r.h = std::clamp(r.h, 0.0, size.height - r.v);
        image->setRegion(r);
        image->setSize(r.w, r.h);
    }
    return image;
}

// ---- names typed by players ----

namespace {

// Every byte from 128 up counts as part of a word, so multi-byte UTF-8 characters are never split,
// whatever their script.
bool isWordByte(unsigned char b) {
    return b >= 128 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Trims only the ends and keeps what lies between: "*ab-c!" gives "ab-c". Text without a word byte
// gives an empty view. The result points into the argument and must not outlive it.
std::string_view trimToWord(std::string_view text) {
    auto word = [](char c) { return isWordByte(static_cast<unsigned char>(c)); };
    const auto first = std::find_if(text.begin(), text.end(), word);
    if (first == text.end()) return {};
    const auto last = std::find_if(text.rbegin(), text.rend(), word).base();
    return text.substr(static_cast<std::size_t>(first - text.begin()),
                       static_cast<std::size_t>(last - first));
}

// The class of a byte that a name may not hold, or 0.
int forbiddenClass(unsigned char b) {
    struct Range {
        unsigned char from, to;
        int code;
    };
    // The gaps between the ranges are what a name may hold: space, apostrophe, digits, letters,
    // underscore and bytes from 128 up. The ranges do not overlap, so their order does not affect
    // the code returned.
    static constexpr Range kRanges[] = {{0, 31, 1},  {33, 38, 2}, {40, 47, 3},  {58, 64, 4},
                                        {91, 94, 5}, {96, 96, 6}, {123, 127, 7}};
    for (const auto& r : kRanges)
        if (b >= r.from && b <= r.to) return r.code;
    return 0;
}

} // namespace

ProhibitedWords::ProhibitedWords(const json& groups) {
    if (groups.is_object()) groups_ = groups;
}

bool ProhibitedWords::contains(std::string_view word) const {
    // Only the presence of the key counts, not the value stored under it. The match is exact, so
    // callers must lower the case first; members that are not records are passed over.
    return std::any_of(groups_.begin(), groups_.end(),
                       [&](const json& group) { return group.is_object() && group.contains(word); });
}

// Forbidden bytes are reported before the word list is consulted, so a text with both problems
// gets the class code.
int ValidateText(const ProhibitedWords& words, std::string_view text) {
    for (char c : text)
        if (const int code = forbiddenClass(static_cast<unsigned char>(c))) return code;
    return CheckIfProhibitedWord(words, text) ? -1 : 0;
}

bool CheckIfProhibitedWord(const ProhibitedWords& words, std::string_view text) {
    // The trimmed text is looked up as one entry, inner spaces included. Its case is lowered to
    // match the stored words.
    return words.contains(AsciiLower(trimToWord(text)));
}

std::string NameForMarkup(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != '<' && c != '>') out += c;
    return out;
}

std::string FilterProhibitedWords(const ProhibitedWords& words, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Alternates between copying single separator bytes and judging whole runs of word bytes, so
    // spacing and punctuation survive. Since a run holds whole characters, Utf8Len gives one star
    // for each, not one per byte.
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == i) {
            out += text[i++];
            continue;
        }
        const std::string_view run = text.substr(i, end - i);
        out += CheckIfProhibitedWord(words, run) ? std::string(Utf8Len(run), '*') : std::string(run);
        i = end;
    }
    return out;
}

// ---- paths, device and files ----

std::string SplitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    // A path that ends in "/" gives an empty text.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsPlainName(std::string_view name) {
    // The explicit length 3 is needed because the set contains NUL, at which a plain literal would
    // end. Two dots are refused anywhere, so "a..b" fails as well.
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

json _GetSystemInfoForLogging(const platform::DeviceInfo& device, const Localizer& localizer) {
    // Each pair has a text first, which makes the json library build an object from this list and
    // not an array of arrays.
    return {{"varchar:device_model", device.model},
            {"varchar:platform", device.platformName},
            {"varchar:platform_ver", device.platformVersion},
            {"varchar:app_store", device.targetStore},
            {"varchar:architecture", device.architecture},
            {"varchar:engine_ver", device.platformBuild},
            {"varchar:language", localizer.GetCurrentLanguage()}};
}

namespace {

std::string pageAddress(const json& gameValues, const char* entry, Localizer& localizer,
                        const Console& console) {
    const std::string base = game::jsonfields::text(gameValues, entry).value_or("");
    // The query is appended as it stands, so the stored address must not already carry one.
    std::string url = base + "?lang=" + localizer.localize("Language Code");
    console.print("Opening URL: " + url);
    return url;
}

} // namespace

std::string _GetURLOfFAQPage(const json& gameValues, Localizer& localizer, const Console& console) {
    return pageAddress(gameValues, "URL_FAQPage", localizer, console);
}

std::string _GetURLOfChampionshipSchedule(const json& gameValues, Localizer& localizer,
                                          const Console& console) {
    return pageAddress(gameValues, "URL_ChampionshipSchedule", localizer, console);
}

void SetiCloudBackupAttribute(platform::Files& files, std::string_view name, bool flag) {
    // The platform call takes the opposite meaning, exclusion, hence the negation.
    files.setExcludedFromBackup(name, !flag);
}

void ClearTempDir(platform::Files& files, const Console& console) {
    console.print("Cleaning temp files..");
    // The result of each removal is ignored, so an entry that cannot be deleted does not keep the
    // others from being tried.
    for (const auto& entry : files.list("", platform::BaseDirectory::Temporary))
        files.remove(entry, platform::BaseDirectory::Temporary);
    console.print("Done.");
}

} // namespace lib
