#ifndef TESSERA_STUDIO_COMPONENTS_TSCOMCONTROLLER_H
#define TESSERA_STUDIO_COMPONENTS_TSCOMCONTROLLER_H

#include "Studio/Components/TSInputDelegate.h"
#include "scene/TSComponent.h"

namespace tessera {
namespace extension {

/**
 * A component that carries a node's input-driven behaviour: it gets the
 * frame's update from its owner and, once a switch is turned on, touches,
 * accelerometer samples and keys. On its own it does nothing; subclasses
 * override the handlers they need. Made by name as "TSComController".
 */
class TSComController : public TSComponent, public TSInputDelegate {
public:
    TSComController();
    ~TSComController() override;

    static TSComController* create();

    /** Leaving its node turns the input switches off: a detached controller hears nothing. */
    void onExit() override;
};

} // namespace extension
} // namespace tessera

#endif
