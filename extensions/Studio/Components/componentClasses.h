#ifndef TESSERA_STUDIO_COMPONENTS_COMPONENTCLASSES_H
#define TESSERA_STUDIO_COMPONENTS_COMPONENTCLASSES_H

// The components' creation functions as the object factory finds them: plain
// C names, so that the library's link options can ask for each of them and
// every program linking the library gets its components, whatever it refers
// to (see extensions/Studio/CMakeLists.txt and gui/ObjectFactoryClasses.cpp).

#include <new>

#include "core/TSObject.h"

extern "C" {
tessera::TSObject* tsCreateComAttribute();
tessera::TSObject* tsCreateComAudio();
tessera::TSObject* tsCreateComController();
tessera::TSObject* tsCreateComRender();
}

namespace tessera {
namespace extension {

/** A new component, initialised and autoreleased; null (and the object deleted) when init fails. */
template <class T>
T* createComponent()
{
    T* component = new (std::nothrow) T();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

} // namespace extension
} // namespace tessera

#endif
