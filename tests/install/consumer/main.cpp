#include <cstdio>

#include "gui/ObjectFactory.h"
#include "gui/UIWidget.h"
#include "tessera.h"

// Everything an application needs comes through the umbrella header: the
// engine's classes and the platform's application object and GL view.
class ConsumerApp : public tessera::TSApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

int main()
{
    using namespace tessera;
    TSDictionary* dict = TSDictionary::create();
    dict->setObject(TSString::create(tsEngineVersion()), "version");
    std::printf("tessera %s\n", dict->valueForKey("version")->getCString());
    ConsumerApp app;
    std::printf("application %s, GL view %s\n", TSApplication::sharedApplication() == &app ? "ready" : "missing",
                sizeof(TSEGLView) > 0 ? "declared" : "missing");
    // The widget toolkit comes with the engine (Tessera::gui).
    ui::Widget* widget = ui::Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(TSSize(40, 30));
    std::printf("widget %s %gx%g\n", widget->getClassName().c_str(), widget->getSize().width,
                widget->getSize().height);
    // The studio components are made by name (Tessera::Studio), the audio
    // component too: it plays through the audio facade (Tessera::audio).
    auto* sound = dynamic_cast<TSComponent*>(extension::ObjectFactory::sharedFactory()->createGUI("TSComAudio"));
    std::printf("component %s\n", sound ? sound->getName() : "missing");
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
