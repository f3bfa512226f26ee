#include "lib/composetext.h"
#include "lib/markuptext.h"
#include "lib/textunit.h"
#include "lib/ui.h"
#include "toolkit_fixture.h"

namespace {

using lib::TextUnit;
using platform::Color;
using platform::DisplayObject;
using platform::Group;
using Type = TextUnit::Type;
using Pages = std::vector<std::vector<std::string>>;

// ---- tokens ----

TextUnit text(std::string t, bool breakable = true) {
    return {.type = Type::Text, .text = std::move(t), .breakable = breakable};
}
TextUnit mark(Type type) {
    return {.type = type};
}

TEST(TextUnit, TheTokenisersSplitWordsMarksAndTags) {
    const TextUnit space = mark(Type::Space);
    struct Case {
        const char* text;
        std::vector<TextUnit> markup;
    };
    const Case cases[] = {
        {"Hello, world.", {text("Hello"), text(",", false), space, text("world"), text(".", false)}},
        // The opening quote joins its word; the closing one and the stop after it never begin a line.
        {"say \"hi\".", {text("say"), space, text("\"hi"), text("\"", false), text(".", false)}},
        {"don’t", {text("don’t")}},
        {"日本。x", {text("日"), text("本"), text("。", false), text("x")}},
        {"café Ünï", {text("café"), space, text("Ünï")}},
        {"a   b", {text("a"), space, space, space, text("b")}},
        {"a\n\nb", {text("a"), mark(Type::Crlf), mark(Type::Crlf), text("b")}},
        {"<p><center>a<left></b>", {mark(Type::NewPage), mark(Type::Center), text("a"), mark(Type::Left)}},
        {"a<b", {text("a<b")}},
        // Bytes that begin no character are dropped; a character cut short at the end too.
        {"a\xff\x80"
         "b\xe6\x97",
         {text("ab")}},
        {"\xe6x", {text("x")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib::tokenizeMarkup(c.text), c.markup) << c.text;

    // The composer: one unit per run of blanks, and the apostrophe is a unit of its own.
    EXPECT_EQ(lib::tokenizePlain("don’t  <b>"),
              (std::vector<TextUnit>{text("don"), text("’", false), text("t"), space, text("<b>")}));
}

TEST(TextUnit, QuotesAlternateBetweenOpeningAndClosing) {
    const std::string s = "\"a\" \"b\"";
    lib::QuoteState quote = lib::QuoteState::Outside;
    std::vector<bool> opening;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = lib::nextCharUnit(s, i, quote, lib::ApostropheRule::OwnUnit);
        if (c.text == "\"") opening.push_back(c.breakable);
        i = c.next;
    }
    EXPECT_EQ(opening, (std::vector<bool>{true, false, true, false}));
}

TEST(TextUnit, TagsCarryTheirAttributesAndMalformedOnesAreDropped) {
    const Color pale{255, 255, 128, 255};
    struct Case {
        const char* text;
        std::vector<TextUnit> units;
    };
    const Case cases[] = {
        {"<textcolor={255 , 255 , 128}>Rex", {{.type = Type::Text, .text = "Rex", .color = pale}}},
        {"<textcolor={999,300,99999999999999999999}>x",
         {{.type = Type::Text, .text = "x", .color = Color{255, 255, 255, 255}}}},
        {"<textcolor={1,2}>x", {text("x")}},
        {"<textcolor={1,2,3>x", {text("x")}},
        {"<img=\"data/a.png\" width=500>", {{.type = Type::Image, .text = "data/a.png", .width = 500}}},
        {"<img=\"data/a.png>x", {text("x")}},
        {"<img=\"a\" width=99999999999999999999999>", {{.type = Type::Image, .text = "a", .width = 100000}}},
        {"<ref=\"go\" color={1,2,3}>two words</ref>.",
         {{.type = Type::Word, .text = "two words", .color = Color{1, 2, 3, 255}, .link = "go"},
          text(".", false)}},
        {"<ref=\"go\">a\nb<img=\"i.png\" width=9><textcolor={9,9,9}></ref>c",
         {{.type = Type::Word, .text = "a", .color = Color{128, 128, 255, 255}, .link = "go"},
          {.type = Type::Crlf, .link = "go"},
          {.type = Type::Word, .text = "b", .color = Color{128, 128, 255, 255}, .link = "go"},
          {.type = Type::Image, .text = "i.png", .link = "go"},
          {.type = Type::Text, .text = "c", .color = Color{9, 9, 9, 255}}}},
        // Without its closing tag a link is dropped and its label read as text.
        {"<ref=\"go\">here", {text("here")}},
        {"<ref=\"go>x</ref>", {text("x")}},
        {"<button=\"FINISH PRACTICE\" width=200>OK</button>",
         {{.type = Type::Button, .text = "OK", .width = 200, .link = "FINISH PRACTICE"}}},
        {"<button=\"x\">OK", {text("OK")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib::tokenizeMarkup(c.text), c.units) << c.text;
}

// ---- layout, with the fixed metrics: a narrow character is half the size wide, a wide one the size, a
// line 1.25 times the size high ----

struct TextLayoutTest : toolkittest::ToolkitTest {
    // What a unit shows: its text, "[img]" for a picture, "[?]" for the missing-picture mark, "[button]".
    static std::string shows(const DisplayObject& o) {
        if (o.kind() == DisplayObject::Kind::Text) return static_cast<const platform::Text&>(o).text();
        if (o.kind() == DisplayObject::Kind::Image) return "[img]";
        const auto& g = static_cast<const Group&>(o);
        for (const auto& c : g.children())
            if (c->kind() == DisplayObject::Kind::Text) {
                const auto& t = static_cast<const platform::Text&>(*c).text();
                return t == "?" ? "[?]" : t;
            }
        return "[button]";
    }
    static std::string lineText(const Group& line) {
        std::string out;
        for (const auto& unit : line.children())
            if (unit->kind() != DisplayObject::Kind::Rect) out += (out.empty() ? "" : "|") + shows(*unit);
        return out;
    }
    static Pages pagesOf(const std::vector<std::shared_ptr<Group>>& pages) {
        Pages out;
        for (const auto& p : pages) {
            out.emplace_back();
            for (const auto& line : p->children())
                out.back().push_back(lineText(static_cast<const Group&>(*line)));
        }
        return out;
    }
    std::shared_ptr<lib::MarkupText> markup(const std::string& s, std::optional<double> width = {},
                                            std::optional<double> maxHeight = {},
                                            std::function<void(const std::string&)> onLink = {}) {
        return lib::MarkupText::New(gg, s,
                                    {.width = width, .maxHeight = maxHeight, .onLink = std::move(onLink)});
    }
    static const Group& line(const lib::MarkupText& m, std::size_t page, std::size_t n) {
        return static_cast<const Group&>(*m.page.at(page)->child(n));
    }
    static platform::Bounds unitBox(const Group& line, std::size_t n) {
        return line.child(n)->contentBounds();
    }
};

TEST_F(TextLayoutTest, WrapsEnglishJapaneseAndMixedTextAtAWidth) {
    struct Case {
        const char* text;
        double width;
        Pages pages;
    };
    const Case cases[] = {
        {"The quick brown fox", 100, {{"The|quick", "brown|fox"}}},
        // Each wide character may begin a line, except the marks that must not.
        {"日本語の文章です", 100, {{"日|本|語|の|文", "章|で|す"}}},
        {"あいうえお。か", 100, {{"あ|い|う|え|お|。", "か"}}},
        {"I love 日本 food", 100, {{"I|love|日", "本|food"}}},
        // A comma that would pass the edge stays on the line it ends.
        {"aaaaaaaaaa, b", 100, {{"aaaaaaaaaa|,", "b"}}},
        {"abcdefghijkl mn", 100, {{"abcdefghijkl", "mn"}}},
        {"say \"hi\". ok", 70, {{"say|\"hi|\"|.", "ok"}}},
        {"a\n\nb", 100, {{"a", "b"}}},
        {"<p>a", 100, {{}, {"a"}}},
        {"a<p><p>b", 100, {{"a"}, {}, {"b"}}},
        {"a <ref=\"x\">click me now</ref>", 60, {{"a|click me now"}}},
    };
    for (const auto& c : cases) {
        auto m = markup(c.text, c.width);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(pagesOf(m->page), c.pages) << c.text;
    }
}

TEST_F(TextLayoutTest, LinesWiderThanTheWidthAreSqueezedToIt) {
    struct Case {
        const char* text;
        std::optional<double> width;
        double xScale;
    };
    const Case cases[] = {
        {"あいうえお。", 100, 100.0 / 120},
        {"aaaaaaaaaa,", 100, 100.0 / 110},
        {"abcdefghijkl", 100, 100.0 / 120},
        {"abcdefghijkl", std::nullopt, 1},
        {"a <ref=\"x\">click me now</ref>", 60, 60.0 / 140},
    };
    for (const auto& c : cases) {
        auto m = markup(c.text, c.width);
        EXPECT_NEAR(line(*m, 0, 0).xScale(), c.xScale, 1e-9) << c.text;
        EXPECT_NEAR(line(*m, 0, 0).contentBounds().width(), c.width.value_or(120), 1e-9) << c.text;
    }
}

TEST_F(TextLayoutTest, BlanksEmptyLinesAndPagesTakeTheirRoom) {
    // Three blanks: 30 units between the words.
    auto gap = markup("a   b");
    EXPECT_NEAR(unitBox(line(*gap, 0, 0), 1).xMin - unitBox(line(*gap, 0, 0), 0).xMax, 30, 1e-9);
    // Blanks before a wrapped word stay behind: the new line starts at 0.
    auto wrapped = markup("aaaa     bbbb", 80);
    EXPECT_NEAR(line(*wrapped, 0, 1).contentBounds().xMin, 0, 1e-9);
    // Two line feeds leave one empty line of the font size.
    auto empty = markup("a\n\nb");
    EXPECT_NEAR(line(*empty, 0, 1).contentBounds().yMin, 25 + 20, 1e-9);
    // Pages of 60: a line of 25 fits twice.
    auto paged = markup("a\nb\nc\nd\ne", 100, 60);
    EXPECT_EQ(pagesOf(paged->page), (Pages{{"a", "b"}, {"c", "d"}, {"e"}}));
    EXPECT_TRUE(paged->page[0]->isVisible());
    EXPECT_FALSE(paged->page[1]->isVisible());
    EXPECT_FALSE(paged->page[2]->isVisible());
    // A line taller than a page gets a page of its own, with no empty page before it.
    auto tall = markup("<img=\"data/ui/close.png\" width=100>\nb", 200, 60);
    EXPECT_EQ(pagesOf(tall->page), (Pages{{"[img]"}, {"b"}}));
    // Nothing with a width: no text.
    for (const char* nothing : {"", "   \n ", "<foo><p>", "</ref>"})
        EXPECT_FALSE(markup(nothing, 100)) << nothing;
}

TEST_F(TextLayoutTest, PicturesSitInTheLineCentredOnItsAxis) {
    auto m = markup("x <img=\"data/ui/close.png\"> y", 200);
    const Group& l = line(*m, 0, 0);
    EXPECT_EQ(lineText(l), "x|[img]|y");
    const auto picture = unitBox(l, 1), x = unitBox(l, 0);
    EXPECT_NEAR(picture.height(), 20, 1e-9); // a line's font size high
    EXPECT_NEAR(picture.width(), 20, 1e-9);
    EXPECT_NEAR(picture.center().y, x.center().y, 1e-9);
    EXPECT_NEAR(picture.xMin, x.xMax + 10, 1e-9);

    // A picture with width= on a line of its own, squeezed when the line is narrower.
    auto banner = markup("Fame\n<img=\"data/ui/gallery/backdrop.png\" width=500>", 512);
    EXPECT_NEAR(line(*banner, 0, 1).contentBounds().width(), 500, 1e-9);
    auto narrow = markup("Fame\n<img=\"data/ui/gallery/backdrop.png\" width=500>", 400);
    EXPECT_NEAR(line(*narrow, 0, 1).contentBounds().width(), 400, 1e-9);
}

TEST_F(TextLayoutTest, PicturesComeOnlyFromTheResourceAndContentFolders) {
    const std::string outside = (support::sourceDir() / "data/ui/close.png").string();
    for (const std::string& path :
         {outside, std::string("../data/ui/close.png"), std::string("data/none.png")}) {
        auto m = markup("<img=\"" + path + "\">", 200);
        EXPECT_EQ(lineText(line(*m, 0, 0)), "[?]") << path;
        EXPECT_NEAR(line(*m, 0, 0).contentBounds().height(), 20, 1e-9) << path; // the mark is a line's size
    }
    // The downloaded content is the other folder pictures come from.
    std::filesystem::create_directories(h.dirs().documents / "data/dl");
    std::filesystem::copy_file(support::sourceDir() / "data/ui/close.png",
                               h.dirs().documents / "data/dl/p.png");
    EXPECT_EQ(lineText(line(*markup("<img=\"data/dl/p.png\">"), 0, 0)), "[img]");
}

TEST_F(TextLayoutTest, CentredLinesShareOneAxisAcrossPages) {
    auto m = markup("left\n<center>a\nbbbbbbbbbb<p>cc", 200, 100);
    ASSERT_EQ(m->page.size(), 2u);
    EXPECT_NEAR(line(*m, 0, 0).contentBounds().xMin, 0, 1e-9);
    for (auto [page, n] : {std::pair{0, 1}, {0, 2}, {1, 0}})
        EXPECT_NEAR(line(*m, page, n).contentBounds().center().x, 50, 1e-9) << page << n;
}

TEST_F(TextLayoutTest, ALinkHighlightsWhilePressedAndReportsItsIdOnRelease) {
    std::vector<std::string> links;
    auto m = markup("Tap <ref=\"OPEN\">here now</ref>.", 300, {},
                    [&](const std::string& id) { links.push_back(id); });
    const Group& l = line(*m, 0, 0);
    const auto piece = unitBox(l, 1).center();
    h.press(piece);
    ASSERT_TRUE(m->mask);
    EXPECT_NEAR(m->mask->contentBounds().width(), unitBox(l, 1).width(), 1e-9);
    h.release(piece);
    EXPECT_FALSE(m->mask);
    EXPECT_EQ(links, (std::vector<std::string>{"OPEN"}));
    // Sliding off the piece loses the press.
    h.press(piece);
    h.move({piece.x, piece.y + 100});
    EXPECT_FALSE(m->mask);
    h.release(piece);
    EXPECT_EQ(links.size(), 1u);
    // Without a handler a link is inert.
    auto inert = markup("<ref=\"OPEN\">here</ref>", 300);
    h.tap(line(*inert, 0, 0).contentBounds().center());
    EXPECT_FALSE(inert->mask);
}

TEST_F(TextLayoutTest, AButtonTagIsAGameButtonThatReportsItsId) {
    std::vector<std::string> links;
    auto m = markup("Done? <button=\"FINISH PRACTICE\" width=200>OK</button>", 400, {},
                    [&](const std::string& id) { links.push_back(id); });
    const Group& l = line(*m, 0, 0);
    EXPECT_EQ(lineText(l), "Done|?|[button]");
    EXPECT_NEAR(unitBox(l, 2).width(), 200, 1e-9);
    h.tap(unitBox(l, 2).center());
    EXPECT_EQ(links, (std::vector<std::string>{"FINISH PRACTICE"}));
}

// ---- the composer ----

TEST_F(TextLayoutTest, TheComposerSetsARunOfBlanksAThirdOfTheSizeWide) {
    auto c = lib::ComposedText::New(gg, "ab     cd 日本", {.width = 300, .fontSize = 30});
    const Group& l = static_cast<const Group&>(*c->page.at(0)->child(0));
    EXPECT_EQ(lineText(l), "ab|cd|日|本");
    EXPECT_NEAR(unitBox(l, 1).xMin - unitBox(l, 0).xMax, 10, 1e-9);

    auto wide = lib::ComposedText::New(gg, "abcdefghijkl mn", {.width = 100});
    EXPECT_EQ(pagesOf(wide->page), (Pages{{"abcdefghijkl", "mn"}}));
    EXPECT_NEAR(wide->page[0]->child(0)->contentBounds().width(), 100, 1e-9);
    // "’" is a unit that never begins a line; the part after it may.
    auto apostrophe = lib::ComposedText::New(gg, "aaaaaaaaa’tt", {.width = 100});
    EXPECT_EQ(pagesOf(apostrophe->page), (Pages{{"aaaaaaaaa|’", "tt"}}));
}

TEST_F(TextLayoutTest, TheComposerCountsEmptyLinesTowardThePage) {
    // Lines of 40 on pages of 100: two lines, or one line and an empty one (32) and no room for the next.
    const lib::ComposedTextOptions o{.width = 300, .maxHeight = 100, .fontSize = 32};
    EXPECT_EQ(pagesOf(lib::ComposedText::New(gg, "a\nb\nc", o)->page), (Pages{{"a", "b"}, {"c"}}));
    EXPECT_EQ(pagesOf(lib::ComposedText::New(gg, "a\n\nb\nc", o)->page), (Pages{{"a"}, {"b", "c"}}));
    EXPECT_FALSE(lib::ComposedText::New(gg, "", o));
    auto blank = lib::ComposedText::New(gg, "  \n ", o);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->page.empty());
}

TEST_F(TextLayoutTest, TheComposerCentresEveryLineOnItsOwnWithTheCentreAnchor) {
    auto c =
        lib::ComposedText::New(gg, "aaaa bb", {.width = 50, .anchor = platform::ReferencePoint::TopCenter});
    for (std::size_t n = 0; n < 2; ++n)
        EXPECT_NEAR(c->page[0]->child(n)->contentBounds().center().x, 0, 1e-9) << n;
    EXPECT_NEAR(c->page[0]->child(1)->contentBounds().yMin, 25, 1e-9);
}

} // namespace
