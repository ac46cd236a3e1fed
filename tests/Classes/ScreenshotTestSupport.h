// A screenshot of the game program (640 x 960 pixels of a 320 x 480 point
// screen), read back pixel by pixel at design points.
#ifndef TESSERA_TESTS_CLASSES_SCREENSHOTTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_SCREENSHOTTESTSUPPORT_H

#include <string>
#include <vector>

#include "textures/TSImage.h"

namespace tessera_test {

class Screenshot {
public:
    explicit Screenshot(const std::string& path) : m_image(new tessera::TSImage())
    {
        m_ok = m_image->initWithImageFileThreadSafe(path.c_str()) && m_image->getWidth() == 640 &&
               m_image->getHeight() == 960;
    }
    ~Screenshot() { m_image->release(); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    /** The file was a 640 x 960 picture. */
    bool ok() const { return m_ok; }

    /** The red, green and blue of the pixel at the design point (x, y), y up. */
    std::vector<int> at(float x, float y) const
    {
        const int px = static_cast<int>(2.0f * x);
        const int row = 960 - static_cast<int>(2.0f * y);
        const unsigned char* p = m_image->getData() + (static_cast<size_t>(row) * 640 + px) * 4;
        return {p[0], p[1], p[2]};
    }

private:
    tessera::TSImage* m_image;
    bool m_ok = false;
};

} // namespace tessera_test

#endif
