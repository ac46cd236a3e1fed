// Fixed-board reader (--board): any bytes are read without crashing; a board
// that reads holds 100 colours from 0 to 4, and what does not read says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> colours;
    std::string error;
    if (!CommandLine::readBoard(text, colours, &error)) {
        if (error.empty() || !colours.empty())
            std::abort();
        return 0;
    }
    if (colours.size() != 100)
        std::abort();
    for (const int colour : colours)
        if (colour < 0 || colour > 4)
            std::abort();
    return 0;
}
