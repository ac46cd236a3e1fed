// The program's layout lines (the script's layout command) read back: the
// boxes of a screen's buttons, texts and images in design points, y up.
#ifndef TESSERA_TESTS_CLASSES_LAYOUTTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_LAYOUTTESTSUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace layouttest {

struct Box {
    int group = 0;
    char kind = 'p'; // b a button, l a text, p an image
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    std::string frame; // the sprite frame of an image or a button, when named

    float width() const { return right - left; }
    float height() const { return top - bottom; }
    float area() const { return width() * height(); }
    bool contains(const Box& o, float slack) const
    {
        return o.left >= left - slack && o.right <= right + slack && o.bottom >= bottom - slack &&
               o.top <= top + slack;
    }
    bool holdsCentreOf(const Box& o) const
    {
        const float x = (o.left + o.right) / 2;
        const float y = (o.bottom + o.top) / 2;
        return x >= left && x <= right && y >= bottom && y <= top;
    }
    bool overlaps(const Box& o) const
    {
        const float w = std::min(right, o.right) - std::max(left, o.left);
        const float h = std::min(top, o.top) - std::max(bottom, o.bottom);
        return w > 1.0f && h > 1.0f;
    }
    std::string text() const
    {
        char out[80];
        std::snprintf(out, sizeof out, "%c(%.0f,%.0f %.0f,%.0f)", kind, left, bottom, right, top);
        return out + (frame.empty() ? "" : " " + frame);
    }
};

/** The boxes of a layout line's nodes value, in drawing order. */
inline std::vector<Box> boxes(const std::string& nodes)
{
    std::vector<Box> out;
    std::stringstream all(nodes);
    std::string item;
    while (std::getline(all, item, ';')) {
        Box box;
        int used = 0;
        if (std::sscanf(item.c_str(), "%d:%c:%f,%f,%f,%f%n", &box.group, &box.kind, &box.left, &box.bottom,
                        &box.right, &box.top, &used) < 6)
            continue;
        if (used < static_cast<int>(item.size()) && item[static_cast<size_t>(used)] == ':')
            box.frame = item.substr(static_cast<size_t>(used) + 1);
        out.push_back(box);
    }
    return out;
}

/** The text a button of that frame carries (the first text whose middle lies on it); null when none. */
inline const Box* textOnButton(const std::vector<Box>& all, const std::string& frame)
{
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != 'b' || all[i].frame != frame)
            continue;
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[j].kind == 'l' && all[i].holdsCentreOf(all[j]))
                return &all[j];
    }
    return nullptr;
}

/** The characters of a number drawn in 15 x 18 point cells, told by the box's shape at any scale. */
inline int digitCells(const Box& number)
{
    return number.height() > 0.0f ? static_cast<int>(std::lround(number.width() / number.height() * 18.0f / 15.0f))
                                  : 0;
}

} // namespace layouttest

#endif
