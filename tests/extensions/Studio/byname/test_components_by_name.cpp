// A program that links the studio library and names none of its classes:
// the object factory still makes every scene component by its class name.
#include <gtest/gtest.h>

#include "gui/ObjectFactory.h"
#include "scene/TSComponent.h"

using tessera::TSComponent;
using tessera::extension::ObjectFactory;

TEST(ComponentsByName, EveryComponentIsMadeByItsClassName)
{
    for (const char* name : {"TSComAttribute", "TSComAudio", "TSComController", "TSComRender"}) {
        SCOPED_TRACE(name);
        auto* component = dynamic_cast<TSComponent*>(ObjectFactory::sharedFactory()->createGUI(name));
        ASSERT_NE(component, nullptr);
        EXPECT_STREQ(component->getName(), name);
        EXPECT_NE(ObjectFactory::sharedFactory()->createGUI(name), component) << "a new one each time";
    }
    EXPECT_EQ(ObjectFactory::sharedFactory()->createWidget("TSComRender"), nullptr) << "no widget";
}
