/*
 * Turns the character's accessory catalogue into a tree and hosts the view that shows it. On each
 * entry the scene takes the first team member, gathers that character's tables and lookups into a
 * source, builds a fresh tree from it and places a new view under the title. On exit the view is
 * wound down and dropped, while the title stays for the next entry. Tree building reaches the game
 * only through the source's functions and pointers, so it can run without a scene.
 */
#include "customize/accessory/scene_customize.h"

#include "customize/screenparts.h"
#include "game/jsonfields.h"
#include "lib/sceneex.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

#include <map>

namespace customize::accessory {

namespace jf = game::jsonfields;
using nlohmann::json;

namespace {

constexpr const char* kKindIcons = "data/ui/accessories_icon/";

std::shared_ptr<AccessoryTreeNode> newCategory(std::string icon, std::optional<std::string> focus) {
    auto node = std::make_shared<AccessoryTreeNode>();
    node->category = true;
    node->icon = std::move(icon);
    node->focus = std::move(focus);
    return node;
}

// Every asset named, and known to the character.
std::optional<std::string> firstAsset(const json& entry, const json& assets) {
    // One unusable name rejects the whole entry. The first name is the one returned; it later
    // gives the leaf its icon and blend mode.
    const json* names = jf::find(entry, "assets");
    if (!names || !names->is_array() || names->empty()) return std::nullopt;
    for (const auto& name : *names)
        if (!name.is_string() || !lib::IsPlainName(name.get<std::string>()) ||
            !jf::find(assets, name.get<std::string>()))
            return std::nullopt;
    return names->front().get<std::string>();
}

} // namespace

std::shared_ptr<AccessoryTreeNode> buildTree(const TreeSource& source) {
    auto root = newCategory("", std::nullopt);
    // Without a catalogue or asset table the result is an empty root, not null, because the view
    // reads the root's items and focus unchecked.
    if (!source.catalogue || !source.catalogue->is_array() || !source.assets) return root;
    std::shared_ptr<AccessoryTreeNode> sale;
    std::map<std::string, std::shared_ptr<AccessoryTreeNode>, std::less<>> kinds;
    // The key includes the kind's node, so the same type name under two kinds makes two subgroups.
    // The pointers stay valid because kinds holds the nodes.
    std::map<std::pair<const AccessoryTreeNode*, std::string>, std::shared_ptr<AccessoryTreeNode>> types;
    const bool plainSet = lib::IsPlainName(source.set);
    for (const auto& entry : *source.catalogue) {
        const auto asset = firstAsset(entry, *source.assets);
        const auto id = jf::text(entry, "id");
        if (!asset || !id) continue;
        const auto info = source.info ? source.info(*id) : std::nullopt;
        if (!info || !jf::find(*info, "customization")) continue;
        auto accessory = source.create ? source.create(*id, entry.value("variation", json())) : std::nullopt;
        if (!accessory) continue;
        auto leaf = std::make_shared<AccessoryTreeNode>();
        // A set name that would reach outside the picture folder leaves the icon missing.
        if (plainSet) leaf->icon = source.imageDir + source.set + "/" + *asset + ".png";
        leaf->blendMode = jf::text(source.assets->at(*asset), "blendMode");
        leaf->focus = jf::text(entry, "focus");
        leaf->accessory = std::move(accessory);
        if (const auto kind = jf::text(entry, "kind")) {
            // The first use of a kind creates an empty slot, and the reference then fills it. The
            // group is added to the root at that moment, which gives catalogue order although the
            // map itself is sorted.
            auto& k = kinds[*kind];
            if (!k) {
                k = newCategory(lib::IsPlainName(*kind) ? kKindIcons + *kind + ".png" : "", leaf->focus);
                root->items.push_back(k);
            }
            if (const auto type = jf::text(entry, "type")) {
                auto& t = types[{k.get(), *type}];
                if (!t) {
                    // A subgroup has no picture of its own and takes icon, focus and blend mode
                    // from its first accessory.
                    t = newCategory(leaf->icon, leaf->focus);
                    t->blendMode = leaf->blendMode;
                    k->items.push_back(t);
                }
                t->items.push_back(leaf);
            } else {
                k->items.push_back(leaf);
            }
        } else {
            root->items.push_back(leaf);
        }
        if (const json* window = jf::find(*info, "sale")) {
            if (!sale) {
                sale = newCategory(std::string(kKindIcons) + "root_icon.png", std::nullopt);
                sale->sale = true;
            }
            // Only the end is checked. With the time at 150, a sale ending at 200 is kept even if
            // it has not begun, and one ending at 150 is left out. The leaf is shared with its
            // ordinary group, not copied.
            if (const auto end = jf::number(*window, "endTime");
                end && *end > static_cast<double>(source.now))
                sale->items.push_back(leaf);
        }
    }
    // Inserted after the loop so that it stands before all other groups, wherever its first
    // accessory appeared in the catalogue.
    if (sale && !sale->items.empty()) root->items.insert(root->items.begin(), sale);
    return root;
}

namespace {

class SceneCustomize final : public lib::SceneEx {
public:
    explicit SceneCustomize(const Customize::Env& env) : SceneEx(env.gg), env_(env) {}

    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, kHubScene);
        title_ =
            lib::newTitleLabel(gg, gg.Localizer.localize("Customize"), lib::InfoAction{"scene_customize"});
        title_->group->setY(pane::headerBottom(gg));
        view().insert(title_->group);
        if (footer) footer->group()->toFront();
    }

    void willEnterScene(const platform::SceneEvent&) override {
        showGym(gg, view(), "rightHalf");
        const json team = env_.game.Player_GetPlayerStats("team");
        // A missing or empty team gives an empty object, so the look is read from no data instead
        // of from an absent element.
        const json member = team.is_array() && !team.empty() ? team[0] : json::object();
        const auto look = game::AppearanceData::fromJson(member);
        // The title's lower edge is both the view's position and the top from which it works out
        // its height, so the two must be the same value.
        const double top = lib::shownBox(*title_->group).yMax;
        view_ = Customize::New(env_, look, buildTree(sourceFor(look.id)), top);
        view_->group->setPosition(gg.engine.display().screenOriginX(), top);
        view().insert(view_->group);
        // The view was inserted after the title and would cover it, so title and footer are raised
        // again.
        title_->group->toFront();
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        enterSubScreen(gg, *footer, nullptr);
        askEntrySteps(gg, lifetime_, "AccessoryScreenLocked", "1stAccessoryScreen");
        if (view_) view_->activate();
    }

    void exitScene(const platform::SceneEvent&) override {
        exitSubScreen(gg, *footer, view());
        if (view_) {
            // flash comes before the view is released, because it cancels an open purchase dialog
            // and puts the picture back while the view still exists.
            view_->flash();
            view_->group->removeSelf();
        }
        view_.reset();
    }

    // The shop's view, for tests.
    Customize* shopView() const { return view_.get(); }

private:
    // Fills the source with pointers into the global tables, not copies. An unknown character
    // returns early with no catalogue, from which buildTree makes an empty tree.
    TreeSource sourceFor(const json& characterId) {
        TreeSource s;
        s.imageDir = gg.folders.chrImageBaseDir;
        s.now = gg.gtimer.GetCurrentTime();
        const std::string id = jf::idText(characterId);
        const json* base = gg.clientCharacterBase ? jf::find(*gg.clientCharacterBase, id) : nullptr;
        if (!base) return s;
        s.set = jf::text(*base, "accessory").value_or("");
        // A folder name that is not plain leaves the asset table null, which also ends in an empty
        // tree.
        if (const auto folder = jf::text(*base, "filename"); folder && lib::IsPlainName(*folder))
            s.assets = jf::find(gg.Accessories, *folder);
        s.catalogue = gg.clientAccessoryData ? jf::find(*gg.clientAccessoryData, s.set) : nullptr;
        auto& game = env_.game;
        // The id is captured by value because these functions are called after this method's local
        // string is gone.
        s.info = [&game, id](const std::string& accessory) {
            return game.Accessory_GetAccessoryInfo(id, accessory);
        };
        s.create = [&game, id](const std::string& accessory, const json& variation) {
            // A variation that is not a string, such as the null used when an entry has none, is
            // passed on as no variation.
            return game.Accessory_Create(id, accessory,
                                         variation.is_string() ? std::optional(variation.get<std::string>())
                                                               : std::nullopt);
        };
        return s;
    }

    Customize::Env env_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<Customize> view_;
    lib::Lifetime lifetime_;
};

} // namespace

void registerSceneCustomize(const Customize::Env& env) {
    // Each call makes a new scene from a copied Env. The copy still holds references, so the game,
    // globals and rules must outlive the registration.
    env.gg.engine.scenes().registerScene(kScene, [env] { return std::make_unique<SceneCustomize>(env); });
}

} // namespace customize::accessory
