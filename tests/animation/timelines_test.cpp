/*
 * Checks the shipped animation timelines against the picture files they name, and the parser
 * against broken input. The data comes through Timelines::GetData, built on a GameGlobal's JSON
 * reader, and track names are then looked up on disk and in the image manifest. A track's
 * per-frame lists run in parallel, so one index picks the scale, alpha, angle and position of the
 * same frame.
 */
#include "animation/timelines.h"
#include "lib/gameglobal.h"
#include "platform/json.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using animation::Timelines;

// A manifest that cannot be parsed gives an empty set, so the picture checks fail instead of being
// skipped.
std::set<std::string> manifestPaths() {
    const auto manifest = platform::parseJson(
        platform::readWholeFile(support::sourceDir() / "data/images.manifest.json").value_or(""));
    std::set<std::string> paths;
    if (manifest)
        for (const auto& e : (*manifest)["images"])
            paths.insert(e.value("path", ""));
    return paths;
}

TEST(Timelines, EveryShippedTimelineReadsAndEveryPictureItNamesExists) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    Timelines timelines(gg.json);
    const auto generated = manifestPaths();
    for (auto name : Timelines::kNames) {
        SCOPED_TRACE(std::string(name));
        const auto data = timelines.GetData(name);
        ASSERT_TRUE(data.timeline) << data.error;
        EXPECT_EQ(timelines.GetData(name).timeline, data.timeline); // read once, the same list every time
        // "<timeline>_0_<n>", a PNG but for the opening movie's first picture.
        const auto inForm = [&](const std::string& picture) {
            // For "complete_0_12.png" the head takes 11 characters of 17 and the tail 4, which
            // leaves "12". The size test demands at least one character between them, because an
            // empty number would pass the digit search, and it keeps the subtraction below from
            // wrapping around.
            const std::string head = std::string(name) + "_0_", tail = ".png";
            if (picture.size() <= head.size() + tail.size() || !picture.starts_with(head) ||
                !picture.ends_with(tail))
                return false;
            const auto number = picture.substr(head.size(), picture.size() - head.size() - tail.size());
            return number.find_first_not_of("0123456789") == std::string::npos;
        };
        for (std::size_t i = 0; i < data.timeline->size(); ++i) {
            const auto& track = (*data.timeline)[i];
            const std::string path = std::string(Timelines::kFolder) + "/" + track.name;
            EXPECT_TRUE(platform::FileImageSource::readHeader(support::sourceDir() / path)) << path;
            EXPECT_TRUE(generated.contains(path)) << path << " is not made by scripts/images";
            const bool movieStill = name == "openingmovie" && i == 0;
            EXPECT_TRUE(movieStill ? track.name == "openingmovie_0_0.jpg" : inForm(track.name)) << track.name;
            for (const auto& s : track.scale)
                EXPECT_TRUE(s.x != 0 && s.y != 0) << track.name << ": shrinks to 0.0001, never 0";
        }
    }
}

// Every picture of the opening movie covers the whole content area while it is fully shown (no band of the
// screen beside or above it), and its file holds at least as many pixels as it is drawn with, so that it is
// never blown up.
TEST(Timelines, TheOpeningMoviesPicturesFillTheScreenSharply) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    // The Timelines object is gone after this statement, so the result has to keep the tracks
    // readable on its own.
    const auto data = Timelines(gg.json).GetData("openingmovie");
    ASSERT_TRUE(data.timeline) << data.error;
    int pictures = 0;
    for (const auto& track : *data.timeline) {
        if (track.name.find("_0_6") != std::string::npos) continue; // the title banner over them
        ++pictures;
        SCOPED_TRACE(track.name);
        ASSERT_TRUE(track.width && track.height);
        const auto header = platform::FileImageSource::readHeader(
            support::sourceDir() / (std::string(Timelines::kFolder) + "/" + track.name));
        ASSERT_TRUE(header);
        for (std::size_t k = 0; k < track.scale.size(); ++k) {
            // Frames that are still partly transparent may leave a band, so just the opaque ones
            // are measured.
            if (track.alpha[k] < 1) continue;
            // pos is taken as the picture's centre: at x 320 a drawn width of 640 reaches exactly
            // from 0 to 640, and anything narrower fails.
            const double w = *track.width * track.scale[k].x, hh = *track.height * track.scale[k].y;
            const auto at = track.pos[k];
            EXPECT_LE(at.x - w / 2, 0) << "frame " << k;
            EXPECT_GE(at.x + w / 2, 640) << "frame " << k;
            EXPECT_LE(at.y - hh / 2, 0) << "frame " << k;
            EXPECT_GE(at.y + hh / 2, 960) << "frame " << k;
            // Allows 5 percent of stretch: a file 960 pixels high may be drawn up to 1008 high.
            EXPECT_GE(header->height * 1.05, hh) << "frame " << k << ": blown up";
        }
    }
    // Guards the name filter above, since a renamed banner or a lost picture changes the count.
    EXPECT_EQ(pictures, 6);
}

TEST(Timelines, CompleteHasItsFourTracks) {
    support::Harness h;
    lib::GameGlobal gg(h.platform(), h.settings());
    const auto complete = Timelines(gg.json).GetData("complete").timeline;
    ASSERT_TRUE(complete);
    struct Form {
        const char* name;
        int start, stop;
    };
    // Tracks may share a picture: the first and third both use complete_0_0.png and differ in
    // their last frame.
    const Form forms[] = {{"complete_0_0.png", 0, 47},
                          {"complete_0_1.png", 6, 46},
                          {"complete_0_0.png", 0, 48},
                          {"complete_0_3.png", 4, 46}};
    ASSERT_EQ(complete->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& t = (*complete)[i];
        EXPECT_EQ(t.name, forms[i].name);
        EXPECT_EQ(t.start, forms[i].start);
        EXPECT_EQ(t.stop, forms[i].stop);
        EXPECT_EQ(t.blendtype, 0);
        for (int k = 0; k < t.frames(); ++k) {
            const auto f = static_cast<std::size_t>(k);
            EXPECT_EQ(t.angle[f], 0);
            EXPECT_EQ(t.pos[f].y, 472);
            if (i < 3) {
                EXPECT_EQ(t.pos[f].x, 320);
            }
            EXPECT_EQ(t.scale[f].x, t.scale[f].y);
        }
    }
}

TEST(Timelines, RefusesBrokenForms) {
    const char* good =
        R"({"name": "a.png", "start": 2, "stop": 3, "scale": [[1, 1], [1, 2]], "alpha": [1, 0.5],
                           "angle": [0, 0], "pos": [[0, 0], [1, 1]]})";
    const auto track = nlohmann::json::parse(good);
    // The unchanged track must parse, so that each refusal below comes from its one changed key.
    // Start and stop both count as frames: 2 to 3 needs two values in each list.
    ASSERT_TRUE(animation::parseTimeline(nlohmann::json::array({track})));
    const auto with = [&](const char* key, nlohmann::json value) {
        auto t = track;
        // A discarded value cannot be real data, so it serves as the sign to drop the key.
        if (value.is_discarded())
            t.erase(key);
        else
            t[key] = std::move(value);
        return nlohmann::json::array({t});
    };
    // Among them are one alpha for two frames, a second scale pair with one number, a stop of 1
    // before the start of 2, and a width without a height.
    const nlohmann::json cases[] = {
        nlohmann::json::object(),   nlohmann::json::array(),
        with("alpha", {1}),         with("scale", {{1, 1}, {1}}),
        with("pos", {{0, 0}, "x"}), with("stop", 1),
        with("start", -1),          with("name", nlohmann::json(nlohmann::json::value_t::discarded)),
        with("width", 10),
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(animation::parseTimeline(c, &error)) << c.dump();
        EXPECT_FALSE(error.empty()) << c.dump();
    }
}

} // namespace
