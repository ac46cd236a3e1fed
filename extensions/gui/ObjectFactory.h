#ifndef TESSERA_GUI_OBJECTFACTORY_H
#define TESSERA_GUI_OBJECTFACTORY_H

#include <map>
#include <string>

#include "core/TSObject.h"

namespace tessera {

namespace ui {
class Widget;
}

namespace extension {

class WidgetReaderProtocol;

/**
 * Makes objects from the class names that UI files and component
 * descriptions carry: widgets, widget readers and scene components. The
 * classes known by name are listed in one place, registerKnownClasses,
 * which runs when the factory is first used; registerType adds more.
 * Main thread only.
 */
class ObjectFactory {
public:
    /** Makes a new object: an autoreleased widget or component, or a reader's shared instance. */
    typedef TSObject* (*Instance)();

    /** A class name with its creation function. */
    struct TInfo {
        TInfo();
        /** Stores both and registers the record with the shared factory. */
        TInfo(const std::string& className, Instance create);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string m_className;
        Instance m_create;
    };

    virtual ~ObjectFactory();

    /** The one factory, made on first use with every known class registered. */
    static ObjectFactory* sharedFactory();

    /** Adds the record unless its name is taken: the first registration of a name stays. */
    void registerType(const TInfo& info);

    /**
     * The object registered under `name`, after the old names of UI files
     * are mapped ("Panel" to "Layout", "TextArea" to "Label", "TextButton"
     * to "Button"); null for an unknown name or a creation that fails.
     */
    TSObject* createGUI(std::string name);

    /**
     * createGUI when what it makes is a widget; null otherwise, so that a
     * name that names a reader or a component is never taken for a widget.
     */
    ui::Widget* createWidget(const std::string& name);

    /** The reader registered under exactly `name`; null when there is none or the object is no reader. */
    WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& name);

private:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    /** Registers every class that is made by name. Defined in ObjectFactoryClasses.cpp. */
    void registerKnownClasses();
    /** registerType without a record of its own. */
    void add(const char* className, Instance create);
    TSObject* create(const std::string& name);

    std::map<std::string, TInfo> m_typeMap;
};

} // namespace extension
} // namespace tessera

#endif
