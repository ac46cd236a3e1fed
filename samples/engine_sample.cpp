// A small engine sample: objects in containers, a per-frame update and a
// repeating timer driven by the scheduler for a number of frames.
//
//   tessera-sample [--frames N]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessera.h"

using namespace tessera;

namespace {

class Counter : public TSObject {
public:
    void update(float dt) override
    {
        m_elapsed += dt;
        ++m_frames;
    }

    void tick(float dt)
    {
        TSString* line = TSString::createWithFormat("tick %d after %.2f s", ++m_ticks, m_elapsed);
        m_log->addObject(line);
    }

    int frames() const { return m_frames; }
    TSArray* log() const { return m_log; }

    ~Counter() override { m_log->release(); }

private:
    float m_elapsed = 0;
    int m_frames = 0;
    int m_ticks = 0;
    TSArray* m_log = new TSArray();
};

} // namespace

int main(int argc, char** argv)
{
    int frames = 120;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::atoi(argv[i + 1]);

    AutoreleasePoolManager::sharedPoolManager()->push();
    auto* scheduler = new TSScheduler();
    auto* counter = new Counter();
    scheduler->scheduleUpdateForTarget(counter, 0, false);
    scheduler->scheduleSelector(static_cast<ScheduleSelector>(&Counter::tick), counter, 0.5f, 3, 0.25f, false);

    const float frameTime = 1.0f / 60.0f;
    for (int frame = 0; frame < frames; ++frame) {
        scheduler->update(frameTime);
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

    std::printf("Tessera %s: %d frames\n", tsEngineVersion(), counter->frames());
    TSPrettyPrinter printer;
    counter->log()->acceptVisitor(printer);
    std::printf("%s\n", printer.getResult().c_str());

    scheduler->release();
    counter->release();
    AutoreleasePoolManager::purgePoolManager();
    return 0;
}
