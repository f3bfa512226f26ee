#pragma once

#include "lib/console.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/files.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lib {

class Localizer;

// The app's random generator; GameGlobal owns the one the game draws from.
using Rng = std::mt19937_64;

// ---- random values ----

// Uniform from a to b, both included (a <= b).
std::int64_t RandInt(Rng& rng, std::int64_t a, std::int64_t b);
// Uniform in [0, 1).
double RandFraction(Rng& rng);
// n characters drawn from the 62 ASCII letters and digits.
std::string GetRandomString(Rng& rng, std::size_t n);
// A uniformly chosen key of a non-empty record and a copy of its value; none for anything else.
std::optional<std::pair<std::string, nlohmann::json>> TableRandomPick(Rng& rng, const nlohmann::json& record);
// Shuffles a list in place and returns it.
nlohmann::json& ArrayRandomizeOrder(Rng& rng, nlohmann::json& list);
// A uniformly chosen element of a non-empty list; none for anything else.
std::optional<nlohmann::json> ArrayRandomPick(Rng& rng, const nlohmann::json& list);

// ---- records ----

// The keys of a record, in the record's order; none for anything that is not a record.
std::optional<std::vector<std::string>> TableKeys(const nlohmann::json& record);
// Deep copies. Values hold only data, so the copy for reading and the full copy are the same; both names stay
// for the callers that tell which one they mean.
inline nlohmann::json TableCloneForRead(const nlohmann::json& value) {
    return value;
}
inline nlohmann::json TableClone(const nlohmann::json& value) {
    return value;
}
// How a deep merge treats a list: as one value that replaces the old one, or entry by entry, so that a
// shorter list replaces only the first entries (the server's game parameters merge that way).
enum class ListMerge { Replace, ByPosition };
// Deep merge of the source into the destination: records merge key by key, lists as `lists` says, anything
// else replaces. A record over a plain value replaces it. A source that is not a record changes nothing.
nlohmann::json& TableCopyProperties(nlohmann::json& destination, const nlohmann::json& source,
                                    ListMerge lists = ListMerge::Replace);

// Debug dumps for the console. The extended one stops below a depth of 32, names every record by its
// address and, with skipUnderscore, leaves out keys that begin with "_".
std::string TableToString(const nlohmann::json& value, int indent = 0);
std::string TableToStringEx(const nlohmann::json& value, int indent = 0, bool skipUnderscore = false);

// ---- UTF-8 ----

// The byte length of the character whose lead byte is at the (0-based) position: 1 to 4. A byte that cannot
// lead a character counts as a character of one byte, so counting always moves on.
int Utf8CharBytes(std::string_view text, std::size_t position = 0);
std::size_t Utf8Len(std::string_view text);
// Well-formed UTF-8: no stray, truncated, overlong or surrogate sequences, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);
// A to Z in lower case; every other byte, UTF-8 included, stays as it is.
std::string AsciiLower(std::string_view text);

// ---- numbers ----

// Floor division: the remainder takes the divisor's sign (b != 0).
std::int64_t floorDiv(std::int64_t a, std::int64_t b);

// Digits grouped by three with the language's "Numerical Separator"; with decimals, the fraction after its
// "Decimal Point" unless it rounds to 0. Negative numbers give "0".
std::string FormatNumberWithComma(Localizer& localizer, double number, int decimals = 0);
// Money: a sign, the grouped whole part and " M", " B" or " T" for large amounts (cut, not rounded), unless
// noAbbreviation.
std::string FormatNumberWithCommaForMoney(Localizer& localizer, double number, bool noAbbreviation = false);

// ---- drawing ----

// A filled polygon through the points (at least three) in content coordinates of the parent; none for fewer.
std::shared_ptr<platform::Polygon> PolygonFill(platform::Display& display, platform::Group* parent,
                                               const std::vector<platform::Point>& points,
                                               platform::Color color = {});
// A picture of the downloaded content (in `content`), else of the app's resources; none when neither holds
// it. Downloaded pictures replace the shipped ones without an app update.
std::shared_ptr<platform::Image> alternativeNewImage(platform::Display& display, platform::Group* parent,
                                                     const std::string& path,
                                                     platform::BaseDirectory content);
// The same lookup for a part of a picture (in its own pixels), shown at the part's size; the part is cut to
// the picture.
std::shared_ptr<platform::Image> alternativeNewImageSheet(platform::Display& display, platform::Group* parent,
                                                          const std::string& path,
                                                          const platform::Image::Region& frame,
                                                          platform::BaseDirectory content);

// ---- names typed by players ----

// The prohibited words: groups of lower-case words (any script), every group searched.
class ProhibitedWords {
public:
    ProhibitedWords() = default;
    // A record of groups, each a record of word -> 1; anything else gives an empty list.
    explicit ProhibitedWords(const nlohmann::json& groups);
    bool contains(std::string_view lowerCaseWord) const;

private:
    nlohmann::json groups_ = nlohmann::json::object();
};

// 0 valid; 1 to 7 the class of the first forbidden byte; -1 a prohibited word. Length is the caller's.
int ValidateText(const ProhibitedWords& words, std::string_view text);
bool CheckIfProhibitedWord(const ProhibitedWords& words, std::string_view text);
// Every prohibited run of letters, digits and non-ASCII bytes becomes one star per character.
std::string FilterProhibitedWords(const ProhibitedWords& words, std::string_view text);
// A player's name as it may stand in markup text: "<" and ">", which no name may hold, dropped, so that a
// name cannot open a tag.
std::string NameForMarkup(std::string_view name);

// ---- paths, device and files ----

// The part after the last "/", or the whole text.
std::string SplitPath(std::string_view path);
// A downloaded name that a picture path is made of (a folder, a set, an asset, a kind): not empty, and
// without a path separator, "..", or NUL, so that it cannot reach outside its folder.
bool IsPlainName(std::string_view name);
// The device as typed event-log fields.
nlohmann::json _GetSystemInfoForLogging(const platform::DeviceInfo& device, const Localizer& localizer);
// The page addresses of gameValues with "?lang=" and the current language's code.
std::string _GetURLOfFAQPage(const nlohmann::json& gameValues, Localizer& localizer, const Console& console);
std::string _GetURLOfChampionshipSchedule(const nlohmann::json& gameValues, Localizer& localizer,
                                          const Console& console);
// Includes a documents file in the device's cloud backup (true) or keeps it out (false).
void SetiCloudBackupAttribute(platform::Files& files, std::string_view name, bool flag);
// Deletes every entry of the temporary directory that can be deleted.
void ClearTempDir(platform::Files& files, const Console& console);

} // namespace lib
