#ifndef TESSERA_TESTS_EXTENSIONS_GUI_INPUTWIDGETSTAGE_H
#define TESSERA_TESTS_EXTENSIONS_GUI_INPUTWIDGETSTAGE_H

// The stage of the input widget tests (check box, loading bar, slider, text
// field): the widget stage with a recorder that hears each widget's own
// events beside its touches, and test pictures made in memory and put in
// the texture cache under a file name, so that widgets load them by that
// name as they would a file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "WidgetStage.h"
#include "gui/UICheckBox.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "textures/TSImage.h"
#include "textures/TSTextureCache.h"

namespace tessera_test {

/** Caches a `width` x `height` picture (rows from the top) under `name`. */
inline void cacheImage(const char* name, int width, int height, const std::function<Pixel(int, int)>& pixel)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    }
    auto* image = new tessera::TSImage();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<long>(rgba.size()), width, height, 8));
    ASSERT_NE(nullptr, tessera::TSTextureCache::sharedTextureCache()->addImage(image, name));
    image->release();
}

/** Caches a picture of one colour. */
inline void cacheImage(const char* name, int width, int height, Pixel colour)
{
    cacheImage(name, width, height, [colour](int, int) { return colour; });
}

/** Pictures of one colour each, by name and size. */
struct SolidImage {
    const char* name;
    int width;
    int height;
    Pixel colour;
};

inline void cacheImages(std::initializer_list<SolidImage> images)
{
    for (const SolidImage& image : images)
        cacheImage(image.name, image.width, image.height, image.colour);
}

/** The x of the pixels of row `y` (from `left`, `width` of them) within `tolerance` of `colour`. */
inline std::vector<int> pixelsOfColour(int y, int left, int width, Pixel colour, int tolerance = 3)
{
    std::vector<int> found;
    for (int x = left; x < left + width; ++x) {
        Pixel got{0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &got);
        got.a = colour.a;
        if (pixelNear(got, colour, tolerance))
            found.push_back(x);
    }
    return found;
}

/** Records touches and the input widgets' events alike, as "name:event", in the order they come. */
class InputRecorder : public EventRecorder {
public:
    void onCheckBox(tessera::TSObject* sender, tessera::ui::CheckBoxEventType type)
    {
        record(sender, type == tessera::ui::kCheckBoxEventSelected ? "selected" : "unselected");
    }
    void onSlider(tessera::TSObject* sender, tessera::ui::SliderEventType /*type*/)
    {
        record(sender, std::to_string(static_cast<tessera::ui::Slider*>(sender)->getPercent()));
    }
    void onTextField(tessera::TSObject* sender, tessera::ui::TextFieldEventType type)
    {
        static const char* const kTypes[] = {"attach", "detach", "insert", "delete"};
        record(sender, kTypes[type]);
    }
};

class InputWidgetStage : public WidgetStage {
protected:
    void TearDown() override
    {
        tessera::TSTextureCache::purgeSharedTextureCache();
        WidgetStage::TearDown();
    }

    /** Names the widget, adds it to the group at (x, y) and listens to its touches. */
    template <class W>
    W* stage(W* widget, const char* name, float x, float y)
    {
        widget->setName(name);
        widget->setPosition(tessera::TSPoint(x, y));
        widget->addTouchEventListener(&m_events,
                                      static_cast<tessera::ui::SEL_TouchEvent>(&EventRecorder::onTouch));
        m_group->addWidget(widget);
        return widget;
    }

    /** A press and a release at (x, y) in points of the scene (y up). */
    void tap(float x, float y)
    {
        press(x, y);
        release(x, y);
    }

    InputRecorder m_events;
};

} // namespace tessera_test

#endif
