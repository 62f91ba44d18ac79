// Writes the sample animation frames anim001.bmp ... anim020.bmp into a directory:
// make_frames DIR. The build runs it to put them beside the program.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "assets/art/art.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_frames DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        for (int n = 1; n <= art::FrameCount; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "anim%03d.bmp", n);
            const std::vector<std::uint8_t> bytes = art::EncodeBitmap24(art::DrawAnimationFrame(n));
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_frames: %s\n", e.what());
        return 1;
    }
    return 0;
}
