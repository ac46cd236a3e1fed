// The sprite benchmark's SFML 2.5 peer: the scene of bench_sprites (N moving
// sprites of one checkerboard texture, nearest-texel sampling, 800x600, each
// frame closed by a one-pixel read-back) drawn with one sf::Sprite per sprite
// and one RenderWindow::draw each, timed with the same clocks. bench_sprites
// runs it under xvfb-run for every case and reads its answer; it does not
// link the engine, so it runs in the default environment.
//
// Usage: peer_sfml_sprites SIZE COUNT SECONDS
// Prints "renderer <GL renderer>" and "result <frame ms> <CPU ns per sprite>
// <frames> <heap allocations per frame> <minor page faults per frame>".

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <cstdio>
#include <cstdlib>

#include "benchSprites.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: peer_sfml_sprites SIZE COUNT SECONDS\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const int n = std::atoi(argv[2]);
    const double budget = std::atof(argv[3]);
    if (size <= 0 || n <= 0 || budget < 0) {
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
    const bench::Result result = bench::measure(n, budget, [&]() {
        window.clear(sf::Color::Black);
        for (int i = 0; i < n; ++i) {
            movers.step(i, size);
            sprites[static_cast<size_t>(i)].setPosition(movers.x[static_cast<size_t>(i)],
                                                        movers.y[static_cast<size_t>(i)]);
            window.draw(sprites[static_cast<size_t>(i)]);
        }
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    });

    GLint bits[6] = {0, 0, 0, 0, 0, 0};
    const GLenum bitNames[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                                GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        glGetIntegerv(bitNames[i], &bits[i]);
    std::printf("renderer %s, framebuffer RGBA %d%d%d%d depth %d stencil %d\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), bits[0], bits[1], bits[2], bits[3],
                bits[4], bits[5]);
    std::printf("result %.4f %.1f %d %.1f %.1f\n", result.frameMs, result.cpuNsPerSprite, result.frames,
                result.allocsPerFrame, result.faultsPerFrame);
    return 0;
}
