#ifndef TESSERA_TESTS_EXTENSIONS_GUI_WIDGETSTAGE_H
#define TESSERA_TESTS_EXTENSIONS_GUI_WIDGETSTAGE_H

// The stage of the widget tests: the running director at one point per
// framebuffer pixel with a touch group on its scene, a simulated clock that
// moves by a fixed frame time per tick, a finger driven through SDL mouse
// events (the platform's road into the GL view and the touch dispatcher),
// and a recorder for the widgets' events.

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "TSClock.h"
#include "TouchTestHelpers.h"
#include "gui/UITouchGroup.h"

namespace tessera_test {

/** Records widget events as "name:event". */
class EventRecorder : public tessera::TSObject {
public:
    void onTouch(tessera::TSObject* sender, tessera::ui::TouchEventType type)
    {
        static const char* const kTypes[] = {"began", "moved", "ended", "canceled"};
        record(sender, kTypes[type]);
    }
    void record(tessera::TSObject* sender, const std::string& event)
    {
        events.push_back(std::string(static_cast<tessera::ui::Widget*>(sender)->getName()) + ":" + event);
    }
    std::vector<std::string> events;
};

class WidgetStage : public SceneTestFixture {
protected:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    void SetUp() override
    {
        SceneTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        tessera::TSClock::useSimulatedTime();
        m_group = tessera::ui::TouchGroup::create();
        m_scene->addChild(m_group);
        tick();
    }

    void TearDown() override
    {
        tessera::TSClock::useSystemTime();
        SceneTestFixture::TearDown();
    }

    /** One frame, the clock moved by `seconds`. */
    void tick(float seconds = kFrameTime)
    {
        tessera::TSClock::advance(seconds);
        frame();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }

    // The finger, at points of the scene (y up).
    void press(float x, float y) { ASSERT_TRUE(sendMouse(m_view, SDL_MOUSEBUTTONDOWN, x, kFrameHeight - y)); }
    void moveTo(float x, float y) { ASSERT_TRUE(sendMouse(m_view, SDL_MOUSEMOTION, x, kFrameHeight - y)); }
    void release(float x, float y) { ASSERT_TRUE(sendMouse(m_view, SDL_MOUSEBUTTONUP, x, kFrameHeight - y)); }

    /** Listens to the widget's touches. */
    void listen(tessera::ui::Widget* widget, const char* name)
    {
        widget->setName(name);
        widget->addTouchEventListener(&m_recorder,
                                      static_cast<tessera::ui::SEL_TouchEvent>(&EventRecorder::onTouch));
    }

    tessera::ui::TouchGroup* m_group = nullptr;
    EventRecorder m_recorder;
};

using Events = std::vector<std::string>;

} // namespace tessera_test

#endif
