/*
 * Stacks the content and a centred row of buttons in one group and wraps it in a modal box. The
 * buttons are made before the box, so their callbacks reach it through a link that is filled in at
 * the end.
 */
#include "lib/confirmationdialog.h"

#include "lib/gameglobal.h"

namespace lib::confirmationdialog {

using platform::ReferencePoint;

std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                                     std::vector<Choice> choices) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    double contentBottom = 0;
    if (content) {
        group->insert(content);
        placeBox(*content, ReferencePoint::TopCenter, 0, 0);
        contentBottom = shownBox(*content).yMax;
    }
    // Each button callback takes its own copy of this link while it is still unset; the copies see
    // the box once set() runs below.
    BoxLink box;
    auto row = d.newGroup(group.get());
    // Weak, so that the closing callback does not keep buttons alive; those already gone are
    // skipped.
    std::vector<std::weak_ptr<GameButton>> buttons;
    for (auto& choice : choices) {
        auto button = newGameButton(gg, gg.Localizer.localize(choice.label),
                                    [&gg, box, onChosen = std::move(choice.onChosen)](GameButton&) {
                                        gg.toolkit.sounds().Play("decide");
                                        box.close(onChosen);
                                    });
        // Each button starts 10 after the row's right edge: if the first spans 10 to 130, the
        // second starts at 140.
        const double start = row->numChildren() ? shownBox(*row).xMax : 0;
        row->insert(button->group);
        placeBox(*button->group, ReferencePoint::CenterLeft, start + 10, 0);
        buttons.push_back(button);
    }
    if (row->numChildren()) placeBox(*row, ReferencePoint::TopCenter, 0, contentBottom + 10);
    ModalDialogBoxOptions o;
    // No second press counts while the box closes.
    o.closing = [buttons] {
        for (const auto& b : buttons)
            if (auto button = b.lock()) button->disable();
    };
    auto made = newModalDialogBox(gg, group, std::move(o));
    box.set(made);
    return made;
}

} // namespace lib::confirmationdialog
