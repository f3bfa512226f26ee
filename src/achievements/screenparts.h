#pragma once

// What the two progress screens share: the sub-screen's frame (background, title bar under the header and
// the BACK/HOME bar), the progress rule of a trophy row and the progress bar behind its text.

#include "game/trophy.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace achievements {

// Squeezed horizontally to room when wider.
void narrow(platform::DisplayObject& object, double room);

// The frame of a sub-screen in the scene's view: the footer, the background of the scene's short name, the
// localised title bar with its help key, right under the header. Answers the title bar.
struct ScreenFrame {
    std::shared_ptr<pane::Footer> footer;
    std::shared_ptr<lib::TitleLabel> title;
    double bottom = 0; // of the title bar
};
ScreenFrame newScreenFrame(lib::GameGlobal& gg, lib::SceneEx& scene, const std::string& shortName,
                           const std::string& title);

// A screen list of count rows from top to the bottom of the screen, row i (from 0) made by make; a row that
// make answers none for is left out.
using RowObject = std::function<std::shared_ptr<platform::DisplayObject>(std::size_t index)>;
std::shared_ptr<lib::ListView> newRowList(lib::GameGlobal& gg, std::size_t count, RowObject make, double top);

// How far a trophy has come: the fraction (1 or more is achieved) and the numbers shown.
struct Progress {
    double fraction = 1;
    double numerator = 0;
    double denominator = 1;
    bool operator==(const Progress&) const = default;
};
// Every clause in turn; the numbers are the last clause's, the fractions of ">=" clauses multiply. A row
// that is receivable or received counts as achieved.
Progress progressOf(const std::vector<std::vector<game::ClauseProgress>>& groups, bool achieved);

inline constexpr platform::Color kBarGreen{100, 200, 100, 255};
inline constexpr platform::Color kBarBlue{100, 100, 200, 255};
inline constexpr platform::Color kMissingRed{255, 0, 0, 255};
// The bar of width by height, top-left at its origin: green for the fraction, blue for the rest.
std::shared_ptr<platform::Group> newProgressBar(lib::GameGlobal& gg, double width, double height,
                                                double fraction);
// The text over its bar, top-left at the origin: the bar as tall as the text.
std::shared_ptr<platform::Group> newProgressGroup(lib::GameGlobal& gg, std::shared_ptr<platform::Group> text,
                                                  double barWidth, double fraction);
// Markup text of the size wrapped at width; the red "Translation Missing" when the text gives nothing.
std::shared_ptr<platform::Group> markupOrMissing(lib::GameGlobal& gg, const std::string& text, double size,
                                                 std::optional<double> width);

} // namespace achievements
