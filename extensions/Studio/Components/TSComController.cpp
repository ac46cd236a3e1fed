/*
 * Gives the component its default name and, on leaving its node, switches off touch, accelerometer
 * and keypad input through turnInputOff(); the handlers themselves are left to subclasses.
 */
#include "Studio/Components/TSComController.h"

#include "Studio/Components/componentClasses.h"

namespace tessera {
namespace extension {

TSComController::TSComController()
{
    m_name = "TSComController";
}

TSComController::~TSComController() = default;

TSComController* TSComController::create()
{
    return createComponent<TSComController>();
}

void TSComController::onExit()
{
    turnInputOff();
}

} // namespace extension
} // namespace tessera

extern "C" tessera::TSObject* tsCreateComController()
{
    return tessera::extension::TSComController::create();
}
