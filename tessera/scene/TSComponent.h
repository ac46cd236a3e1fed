#ifndef TESSERA_SUPPORT_COMPONENT_TSCOMPONENT_H
#define TESSERA_SUPPORT_COMPONENT_TSCOMPONENT_H

#include <string>

#include "core/TSObject.h"

namespace tessera {

class TSNode;

/**
 * A named piece of behaviour attached to a node. The owner's component
 * container calls onEnter when the component is added, update every frame
 * while it is attached and onExit when it is removed.
 */
class TSComponent : public TSObject {
public:
    TSComponent();
    ~TSComponent() override;

    /** Does nothing; subclasses override it. Called even when disabled. */
    void update(float delta) override;
    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    virtual bool serialize(void* data);
    /** A stored flag: the container does not consult it. */
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);

    const char* getName() const;
    /** Copies the text; `name` must not be null. */
    void setName(const char* name);
    TSNode* getOwner() const;
    void setOwner(TSNode* owner);

protected:
    TSNode* m_owner;
    std::string m_name;
    bool m_enabled;
};

} // namespace tessera

#endif
