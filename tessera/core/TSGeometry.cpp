/*
 * Implements the arithmetic of points, sizes and rects and reads them from property-list text. The
 * equals() methods rest on nearlyEqual(), a rect comparing its origin and then its size. Text for
 * points and sizes goes through parsePair(), which splits the braced pair and converts both
 * numbers; a rect is cut into two such pairs that go the same way. The functions keep no state
 * between calls.
 */
#include "core/TSGeometry.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/tsNumberParse.h"

namespace tessera {

const TSPoint PointZero;
const TSSize SizeZero;
const Rect RectZero;

namespace {

// The tolerance is absolute, so it matters only for small values: from 1 upwards neighbouring
// floats lie at least FLT_EPSILON apart, and only identical ones match. NaN matches nothing, and
// an infinity does not match itself, since the difference is NaN.
inline bool nearlyEqual(float a, float b)
{
    return std::fabs(a - b) < FLT_EPSILON;
}

/**
 * Reads "{first,second}": the text between the first "{" and the first "}"
 * must hold no further brace and exactly two non-empty pieces separated by
 * one comma. Blanks are left in the pieces for the number conversion.
 */
bool tsSplitBracedPair(const std::string& text, std::vector<std::string>& parts)
{
    parts.clear();
    if (text.empty())
        return false;
    const std::string::size_type left = text.find('{');
    const std::string::size_type right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left)
        return false;
    const std::string inner = text.substr(left + 1, right - left - 1);
    // As right is the first closing brace, this catches a second opening one, as in "{{1,2}".
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos)
        return false;

    // The text after the last comma is kept even when empty, so "1," yields two pieces and fails
    // the check for empty ones, while "1,2,3" yields three and fails the count.
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = inner.find(',', start);
        if (comma == std::string::npos) {
            parts.push_back(inner.substr(start));
            break;
        }
        parts.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
        parts.clear();
        return false;
    }
    return true;
}

// Writes the outputs only after the split has succeeded, so a failure leaves both as the caller
// set them.
bool parsePair(const char* text, float& first, float& second)
{
    if (!text)
        return false;
    std::vector<std::string> parts;
    if (!tsSplitBracedPair(text, parts))
        return false;
    first = tsParseFloat(parts[0].c_str());
    second = tsParseFloat(parts[1].c_str());
    return true;
}

} // namespace

TSPoint::TSPoint(const TSSize& size) : x(size.width), y(size.height) {}

bool TSPoint::equals(const TSPoint& target) const
{
    return nearlyEqual(x, target.x) && nearlyEqual(y, target.y);
}

float TSPoint::getLength() const
{
    return sqrtf(x * x + y * y);
}

TSPoint TSPoint::normalize() const
{
    const float length = getLength();
    if (length == 0.0f)
        return TSPoint(1.0f, 0.0f);
    return *this / length;
}

bool TSSize::equals(const TSSize& target) const
{
    return nearlyEqual(width, target.width) && nearlyEqual(height, target.height);
}

void Rect::setRect(float x, float y, float width, float height)
{
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

// A rect of zero size still contains its own origin, because the edges count.
bool Rect::containsPoint(const TSPoint& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

float tsPointLength(const TSPoint& point)
{
    return sqrtf(point.x * point.x + point.y * point.y);
}

float tsPointDistance(const TSPoint& a, const TSPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}

TSPoint tsPointNormalize(const TSPoint& point)
{
    return point.normalize();
}

float tsPointToAngle(const TSPoint& point)
{
    return atan2f(point.y, point.x);
}

// With bounds 10 and 0, low becomes 0 and high 10, so 5 passes unchanged. A NaN value fails both
// comparisons and gives the upper bound.
float tsClampf(float value, float a, float b)
{
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    if (value < low)
        return low;
    if (value < high)
        return value;
    return high;
}

TSPoint tsPointClamp(const TSPoint& point, const TSPoint& a, const TSPoint& b)
{
    return TSPoint(tsClampf(point.x, a.x, b.x), tsClampf(point.y, a.y, b.y));
}

TSPoint tsPointFromSize(const TSSize& size)
{
    return TSPoint(size.width, size.height);
}

// Copies the highest set bit of x - 1 into all lower bits, then adds 1. For 5, v goes from 4 to 6
// to 7 and the result is 8; starting from x - 1 lets 8 stay 8. For 0 the subtraction wraps to all
// ones and the final addition wraps back to 0.
unsigned int tsNextPowerOfTwo(unsigned int x)
{
    unsigned int v = x - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

TSPoint tsPointFromString(const char* text)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!parsePair(text, x, y))
        return TSPoint();
    return TSPoint(x, y);
}

TSSize tsSizeFromString(const char* text)
{
    float width = 0.0f;
    float height = 0.0f;
    if (!parsePair(text, width, height))
        return TSSize();
    return TSSize(width, height);
}

Rect tsRectFromString(const char* text)
{
    if (!text)
        return Rect();
    const std::string all(text);
    const std::string::size_type left = all.find('{');
    // The rect ends at the third closing brace: "{{x,y},{w,h}}".
    std::string::size_type right = all.find('}');
    // The npos test must come before each search, because npos + 1 wraps to 0 and would start
    // again from the front.
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = all.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || right < left)
        return Rect();

    const std::string content = all.substr(left + 1, right - left - 1);
    std::string::size_type split = content.find('}');
    if (split == std::string::npos)
        return Rect();
    // Searching from the point's closing brace skips the comma inside the point. For
    // "{{1,2},{3,4}}" the content is "{1,2},{3,4}", the brace is at 4 and the split at 5, which
    // leaves "{1,2}" and "{3,4}".
    split = content.find(',', split);
    if (split == std::string::npos)
        return Rect();

    const std::string pointText = content.substr(0, split);
    const std::string sizeText = content.substr(split + 1);
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    if (!parsePair(pointText.c_str(), x, y) || !parsePair(sizeText.c_str(), width, height))
        return Rect();
    return Rect(x, y, width, height);
}

} // namespace tessera
