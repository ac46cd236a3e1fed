/*
 * Works out the frame's pixels and the random seed from the options, checks the frame's limits,
 * and holds the one set of options that current() hands out.
 */
#include "base/ShellOptions.h"

#include <cmath>
#include <ctime>

namespace {

constexpr int kMaxFramePixels = 16384;

ShellOptions& currentOptions()
{
    static ShellOptions* s_options = new ShellOptions(); // lives for the whole process
    return *s_options;
}

} // namespace

int ShellOptions::frameWidth() const
{
    // lround takes halves away from zero: 321 points at scale 1.5 are 481.5, so 482 pixels.
    return static_cast<int>(std::lround(width * scale));
}

int ShellOptions::frameHeight() const
{
    return static_cast<int>(std::lround(height * scale));
}

std::string ShellOptions::check() const
{
    if (frameWidth() < 1 || frameHeight() < 1 || frameWidth() > kMaxFramePixels || frameHeight() > kMaxFramePixels)
        return "the frame of " + std::to_string(frameWidth()) + "x" + std::to_string(frameHeight()) +
               " pixels (--size times --scale) must be from 1 to " + std::to_string(kMaxFramePixels) +
               " pixels each way";
    return "";
}

unsigned int ShellOptions::randomSeed() const
{
    return seeded ? seed : static_cast<unsigned int>(std::time(nullptr));
}

const ShellOptions& ShellOptions::current()
{
    return currentOptions();
}

void ShellOptions::setCurrent(const ShellOptions& options)
{
    // Copies into the same object, so a reference taken earlier from current() shows the new
    // values.
    currentOptions() = options;
}
