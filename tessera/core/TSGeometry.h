#ifndef TESSERA_BASE_TSGEOMETRY_H
#define TESSERA_BASE_TSGEOMETRY_H

namespace tessera {

class TSSize;

/**
 * A position or a vector, in points. Equality is tolerant: components that
 * differ by less than FLT_EPSILON (absolute) count as equal.
 */
class TSPoint {
public:
    float x;
    float y;

    constexpr TSPoint() : x(0.0f), y(0.0f) {}
    constexpr TSPoint(float px, float py) : x(px), y(py) {}
    TSPoint(const TSPoint& other) = default;
    /** (width, height) of the size. */
    TSPoint(const TSSize& size);

    TSPoint& operator=(const TSPoint& other) = default;

    TSPoint operator+(const TSPoint& right) const { return TSPoint(x + right.x, y + right.y); }
    TSPoint operator-(const TSPoint& right) const { return TSPoint(x - right.x, y - right.y); }
    TSPoint operator-() const { return TSPoint(-x, -y); }
    TSPoint operator*(float factor) const { return TSPoint(x * factor, y * factor); }
    /** Dividing by 0 gives non-finite components. */
    TSPoint operator/(float divisor) const { return TSPoint(x / divisor, y / divisor); }

    void setPoint(float px, float py)
    {
        x = px;
        y = py;
    }

    bool equals(const TSPoint& target) const;
    float getLength() const;
    /** The unit vector of this point; a point of length exactly 0 gives (1, 0). */
    TSPoint normalize() const;
};

/** A width and a height, in points or pixels depending on the user. */
class TSSize {
public:
    float width;
    float height;

    constexpr TSSize() : width(0.0f), height(0.0f) {}
    constexpr TSSize(float w, float h) : width(w), height(h) {}
    TSSize(const TSSize& other) = default;

    TSSize& operator=(const TSSize& other) = default;

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }

    bool equals(const TSSize& target) const;
};

/**
 * An axis-aligned rectangle: origin is the corner with the smallest
 * coordinates (bottom-left in GL space). Width and height may be negative;
 * such a rectangle contains no point.
 */
class Rect {
public:
    TSPoint origin;
    TSSize size;

    constexpr Rect() : origin(), size() {}
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    Rect(const Rect& other) = default;

    Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& rect) const;
    /** All four edges are inclusive. */
    bool containsPoint(const TSPoint& point) const;
};

struct tsColorRGB8 {
    unsigned char r;
    unsigned char g;
    unsigned char b;
};

struct tsColorRGBA8 {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

struct tsColorRGBAF {
    float r;
    float g;
    float b;
    float a;
};

/** The zero point, zero size and all-zero rect. */
extern const TSPoint PointZero;
extern const TSSize SizeZero;
extern const Rect RectZero;

float tsPointLength(const TSPoint& point);
float tsPointDistance(const TSPoint& a, const TSPoint& b);
/** (1, 0) for a point of length exactly 0, else the point divided by its length. */
TSPoint tsPointNormalize(const TSPoint& point);
/** atan2 of the point, in radians within -pi..pi. */
float tsPointToAngle(const TSPoint& point);
/** Clamps value into [min(a, b), max(a, b)]; the bounds may come in either order. */
float tsClampf(float value, float a, float b);
/** tsClampf on each component: x between a.x and b.x, y between a.y and b.y. */
TSPoint tsPointClamp(const TSPoint& point, const TSPoint& a, const TSPoint& b);
TSPoint tsPointFromSize(const TSSize& size);
/** Smallest power of two >= x; 0 gives 0 and values above 2^31 give 0. */
unsigned int tsNextPowerOfTwo(unsigned int x);

/**
 * Text forms of property-list data: "{x,y}" for points and sizes and
 * "{{x,y},{w,h}}" for rects, with optional text around the braces. Numbers
 * are read in the C locale (leading blanks skipped, the longest numeric
 * prefix used, 0 when there is none; out-of-range values clamp to the float
 * range). Malformed text or null gives the zero value, never a partial one.
 */
TSPoint tsPointFromString(const char* text);
TSSize tsSizeFromString(const char* text);
Rect tsRectFromString(const char* text);

} // namespace tessera

#endif
