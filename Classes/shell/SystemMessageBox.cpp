#include "shell/SystemMessageBox.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "core/tsUTF8.h"
#include "platform/linux/TSEGLView.h"

namespace {

/** The code point that begins at text[at] and its bytes (U+FFFD for a malformed sequence). */
char32_t decode(const std::string& text, size_t at, size_t* length)
{
    return tessera::tsUtf8Decode(text.data(), text.size(), at, length);
}

/** Whether the character takes two columns: the wide and full-width forms of East Asian scripts. */
bool isWide(char32_t c)
{
    static const struct {
        char32_t first, last;
    } kRanges[] = {{0x1100, 0x115f}, {0x2e80, 0x303e}, {0x3041, 0x33ff}, {0x3400, 0x4dbf},
                   {0x4e00, 0x9fff}, {0xa000, 0xa4cf}, {0xac00, 0xd7a3}, {0xf900, 0xfaff},
                   {0xfe30, 0xfe4f}, {0xff00, 0xff60}, {0xffe0, 0xffe6}, {0x20000, 0x3fffd}};
    for (const auto& range : kRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

/**
 * Whether the character is a closing mark of the wide scripts (a full stop,
 * a comma, a closing bracket, a long vowel mark, a small kana), which no
 * line may start with.
 */
bool isClosingMark(char32_t c)
{
    static const char32_t kMarks[] = {0x3001, 0x3002, 0xff0c, 0xff0e, 0xff1a, 0xff1b, 0xff01, 0xff1f, 0xff09,
                                      0x300d, 0x300f, 0x3011, 0x3015, 0x3009, 0x300b, 0x30fc, 0x30fb, 0x2026,
                                      0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
                                      0x30a1, 0x30a3, 0x30a5, 0x30a7, 0x30a9, 0x30c3, 0x30e3, 0x30e5, 0x30e7};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

std::string withoutTrailingSpaces(const std::string& line)
{
    const size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

} // namespace

int SystemMessageBox::columnsFor(int displayWidth)
{
    if (displayWidth <= 0)
        return kMostColumns;
    // Two thirds of the display for the text, the rest for the box's margins and the desktop.
    return std::clamp(displayWidth * 2 / 3 / kColumnPixels, kFewestColumns, kMostColumns);
}

int SystemMessageBox::columnsOf(const std::string& line)
{
    int columns = 0;
    for (size_t at = 0, length = 1; at < line.size(); at += length)
        columns += isWide(decode(line, at, &length)) ? 2 : 1;
    return columns;
}

std::string SystemMessageBox::wrap(const std::string& text, int columns)
{
    columns = std::max(1, columns);
    std::string wrapped;
    std::string line; // the line being filled
    int used = 0;     // its columns
    // Where the line may be broken: before the byte at breakAt, dropping it when it is a space.
    size_t breakAt = std::string::npos;
    bool breakOnSpace = false;
    char32_t previous = 0;
    for (size_t at = 0, length = 1; at < text.size(); at += length) {
        const char32_t c = decode(text, at, &length);
        if (c == '\n') {
            wrapped += withoutTrailingSpaces(line) + '\n';
            line.clear();
            used = 0;
            breakAt = std::string::npos;
            previous = 0;
            continue;
        }
        const int width = isWide(c) ? 2 : 1;
        const bool closing = isClosingMark(c);
        if (c == ' ') {
            breakAt = line.size();
            breakOnSpace = true;
        } else if (!closing && !line.empty() && (isWide(c) || isWide(previous) || previous == '/')) {
            breakAt = line.size();
            breakOnSpace = false;
        }
        if (c != ' ' && !closing && !line.empty() && used + width > columns) {
            std::string rest;
            if (breakAt != std::string::npos && breakAt > 0) {
                rest = line.substr(breakAt + (breakOnSpace ? 1 : 0));
                line.resize(breakAt);
            }
            wrapped += withoutTrailingSpaces(line) + '\n';
            const size_t start = rest.find_first_not_of(' ');
            line = start == std::string::npos ? std::string() : rest.substr(start);
            used = columnsOf(line);
            breakAt = std::string::npos;
        }
        line.append(text, at, length);
        used += width;
        previous = c;
    }
    return wrapped + withoutTrailingSpaces(line);
}

bool SystemMessageBox::show(const std::string& title, const std::string& text, std::string* wrapped,
                            std::string* error)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string unreachable;
    if (!tessera::TSEGLView::getDisplayUsableArea(&x, &y, &width, &height, &unreachable))
        width = 0;
    const std::string lines = wrap(text, columnsFor(width));
    if (wrapped)
        *wrapped = lines;
    // SDL's box makes a connection of its own to the display, which would
    // wait without end on one that does not answer.
    if (!unreachable.empty()) {
        if (error)
            *error = unreachable;
        return false;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), lines.c_str(), nullptr) == 0)
        return true;
    if (error)
        *error = SDL_GetError();
    return false;
}
