// The sprite benchmark's SFML 2.5 peer: the scene of bench_sprites (N moving
// sprites of one checkerboard texture, nearest-texel sampling, 800x600, each
// frame closed by a one-pixel read-back) drawn with one sf::Sprite per sprite
// and one RenderWindow::draw each, timed with the same clocks. bench_sprites
// runs it under xvfb-run and asks it for one frame at a time, in turn with
// its own sides, so that the machine's load weighs on every side alike. It
// does not link the engine: it runs in the default environment.
//
// Usage: peer_sfml_sprites SIZE COUNT
// After two warm-up frames it prints "ready <GL renderer and framebuffer>";
// then each line "frame" on its input draws one frame and answers
// "sample <wall ns> <CPU ns> <heap allocations> <minor page faults>". Any
// other line, or the end of the input, ends it.

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchSprites.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: peer_sfml_sprites SIZE COUNT\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const int n = std::atoi(argv[2]);
    if (size <= 0 || n <= 0) {
        std::fprintf(stderr, "peer_sfml_sprites: bad arguments\n");
        return 2;
    }

    sf::RenderWindow window(sf::VideoMode(bench::kWidth, bench::kHeight), "peer_sfml_sprites", sf::Style::None);
    window.setVerticalSyncEnabled(false);

    const std::vector<unsigned char> pixels = bench::checkerPixels(size);
    sf::Texture texture;
    if (!texture.create(static_cast<unsigned>(size), static_cast<unsigned>(size))) {
        std::fprintf(stderr, "peer_sfml_sprites: no texture\n");
        return 1;
    }
    texture.update(pixels.data());
    texture.setSmooth(false); // nearest texel, as on the other sides

    bench::Movers movers(n, size);
    std::vector<sf::Sprite> sprites(static_cast<size_t>(n), sf::Sprite(texture));
    auto frame = [&]() {
        window.clear(sf::Color::Black);
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            movers.step(i, size);
            sprites[k].setPosition(movers.x[k], movers.y[k]);
            window.draw(sprites[k]);
        }
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    };
    frame(); // warm-up (shader generation, first uploads)
    frame();

    GLint bits[6] = {0, 0, 0, 0, 0, 0};
    const GLenum bitNames[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                                GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(bitNames[i], &bits[i]);
    std::printf("ready %s, framebuffer RGBA %d%d%d%d depth %d stencil %d\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), bits[0], bits[1], bits[2], bits[3],
                bits[4], bits[5]);
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof(line), stdin) && std::strncmp(line, "frame", 5) == 0) {
        const bench::FrameSample s = bench::sampleFrame(frame);
        std::printf("sample %.0f %.0f %.0f %.0f\n", s.wallNs, s.cpuNs, s.allocations, s.faults);
        std::fflush(stdout);
    }
    return 0;
}
