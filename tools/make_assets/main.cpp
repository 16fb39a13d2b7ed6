// make_assets <outdir>
//
// Writes board.jpg, board@2x.jpg (the same photograph at twice the size),
// powerjack.bmp and settings.ico into <outdir>, and the
// application's icon theme family into <outdir>/icons: the vector picture of
// app_icon.cpp as com.quorvex.RX5520Settings.svg, and rendered by cairo as
// <N>x<N>/com.quorvex.RX5520Settings.png for N = 16, 24, 32, 48, 64, 128 and
// 256. The output depends on nothing but this program, cairo and the installed
// fonts, so running it twice gives the same files. The committed copies live
// in assets/ and assets/icons/.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_icon.h"
#include "board_photo.h"
#include "dib_writer.h"
#include "icc_profile.h"
#include "jpeg_writer.h"
#include "symbols.h"

namespace {

// The size the picture is meant to have in the layout; the encoder quality is
// chosen to land as close to it as the photograph allows.
constexpr std::size_t kPhotoTargetBytes = 140760;

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    std::printf("%s: %zu bytes\n", path.string().c_str(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <outdir>\n", argc > 0 ? argv[0] : "make_assets");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);

        const assets::BoardPhotos photos = assets::render_board_photos();
        int quality = 0;
        const auto jpeg = assets::encode_jpeg_near_size(photos.Normal, kPhotoTargetBytes,
                                                        assets::make_srgb_like_icc_profile(), &quality);
        std::printf("board.jpg quality %d\n", quality);
        write_file(dir / "board.jpg", jpeg);
        // The twice-as-large photograph, at the same quality.
        write_file(dir / "board@2x.jpg", assets::encode_progressive_jpeg(photos.Double, quality,
                                                                         assets::make_srgb_like_icc_profile()));

        int w = 0, h = 0;
        const auto grey = assets::draw_power_jack_symbol(w, h);
        write_file(dir / "powerjack.bmp", assets::encode_grey_bmp(w, h, grey));

        std::vector<std::uint8_t> indices, transparent;
        assets::draw_application_icon(w, h, indices, transparent);
        write_file(dir / "settings.ico", assets::encode_ico_4bit(w, h, indices, transparent));

        // The icon theme family: the same picture as a vector description,
        // written as an SVG and rendered to a PNG at each size.
        const std::string iconName = "com.quorvex.RX5520Settings";
        const std::filesystem::path icons = dir / "icons";
        std::filesystem::create_directories(icons);
        const std::string svg = assets::application_icon_svg();
        write_file(icons / (iconName + ".svg"), std::vector<std::uint8_t>(svg.begin(), svg.end()));
        for (int size : assets::kIconPngSizes) {
            const std::filesystem::path sub = icons / (std::to_string(size) + "x" + std::to_string(size));
            std::filesystem::create_directories(sub);
            assets::write_application_icon_png(size, (sub / (iconName + ".png")).string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
