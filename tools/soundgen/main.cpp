// Writes a stand-in tone for every file of the sound list, as Ogg Vorbis:
//   fc_soundgen data/sound/soundlist.json data/sound
// gives data/sound/ogg/<SoundFileName>.ogg. Effects are short blips, announcements two falling notes, music
// a few seconds of arpeggio that loops cleanly. The output is the same on every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace {

namespace fs = std::filesystem;

// Samples per second, used both to make the notes and to set up the encoder; the two must agree or
// the pitch shifts.
constexpr int kRate = 22050;

// Pitch, blip length and stream serial all come from this hash of the file name, so changing it
// changes every output file.
std::uint32_t fnv1a(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// A sine note with a short attack and a decay, so that blips do not click.
void note(std::vector<float>& out, double hz, double seconds, double gain) {
    // The count is cut to whole samples: 0.25 s gives 5512, not 5512.5.
    const int n = static_cast<int>(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rises from 0 to full over the first 5 ms, about 110 samples, while the decay falls in a
        // straight line over the whole note.
        const double attack = std::min(1.0, t / 0.005);
        const double decay = 1.0 - static_cast<double>(i) / n;
        out.push_back(static_cast<float>(gain * attack * decay * std::sin(2 * std::numbers::pi * hz * t)));
    }
}

std::vector<float> tone(const std::string& file) {
    const std::uint32_t h = fnv1a(file);
    // Picks one of 24 semitone steps over two octaves from 220 Hz: a remainder of 12 gives 440 Hz,
    // 23 about 831 Hz.
    const double base = 220.0 * std::pow(2.0, static_cast<double>(h % 24) / 12.0);
    std::vector<float> samples;
    if (file.starts_with("bgm/")) {
        // Sixteen notes of 5512 samples make about 4 seconds. Each starts at zero and fades almost
        // to zero, so the end meets the start without a jump.
        for (int bar = 0; bar < 2; ++bar)
            for (double step : {1.0, 1.25, 1.5, 2.0, 1.5, 1.25, 1.0, 0.75})
                note(samples, base * step, 0.25, 0.35);
    } else if (file.starts_with("voice_narration/")) {
        note(samples, base * 1.5, 0.18, 0.6);
        note(samples, base, 0.22, 0.6);
    } else {
        // The hash also sets the length, from 0.12 to 0.24 s in steps of 0.03.
        note(samples, base * 2, 0.12 + static_cast<double>(h % 5) * 0.03, 0.6);
    }
    return samples;
}

// With flush set, even a partly filled page is written; otherwise packets wait in the stream until
// a page is due.
void writePages(std::ofstream& out, ogg_stream_state& os, bool flush) {
    ogg_page og;
    while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
        out.write(reinterpret_cast<const char*>(og.header), og.header_len);
        out.write(reinterpret_cast<const char*>(og.body), og.body_len);
    }
}

bool encode(const std::vector<float>& samples, const fs::path& path, int serial) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.0f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis audio has to begin on a fresh page, so the headers are forced out before any sound
    // goes in.
    writePages(out, os, true);

    auto drain = [&] {
        ogg_packet op;
        // Runs until the encoder needs more samples; one submitted chunk may yield no block or
        // several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                writePages(out, os, false);
            }
        }
    };
    constexpr std::size_t kChunk = 1024;
    // Feeds the encoder in small pieces, the last one shorter: 2500 samples go in as 1024, 1024
    // and 452.
    for (std::size_t at = 0; at < samples.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer[0]);
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Zero samples tell the encoder that the sound has ended. The drain after it fetches the
    // remaining blocks, and the flush writes the last, partly filled page.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    writePages(out, os, true);

    // Torn down in reverse order of set-up, because the block refers to the dsp state and that to
    // the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return static_cast<bool>(out.flush()); // the last pages may still sit in the buffer
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fc_soundgen SOUNDLIST OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    // Exceptions are off, so a missing or malformed file gives a discarded value, which the object
    // test below turns away.
    const auto list = nlohmann::json::parse(in, nullptr, false);
    if (!list.is_object()) {
        std::cerr << argv[1] << " is not a sound list\n";
        return 1;
    }
    // Rows may share a sound file; the set keeps each name once, so it is encoded and counted
    // once.
    std::set<std::string> files;
    for (const auto& [id, row] : list.items())
        if (row.is_object() && row.value("SoundFileName", nlohmann::json()).is_string())
            files.insert(row["SoundFileName"].get<std::string>());
    for (const auto& file : files) {
        const fs::path path = fs::path(argv[2]) / "ogg" / (file + ".ogg");
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        // The mask clears the top bit, so the serial is never negative as an int.
        if (!encode(tone(file), path, static_cast<int>(fnv1a(file) & 0x7fffffff))) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    std::cout << files.size() << " sounds written\n";
    return 0;
}
