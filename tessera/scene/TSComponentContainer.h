#ifndef TESSERA_SUPPORT_COMPONENT_TSCOMPONENTCONTAINER_H
#define TESSERA_SUPPORT_COMPONENT_TSCOMPONENTCONTAINER_H

namespace tessera {

class TSComponent;
class TSDictionary;
class TSNode;

/**
 * The components of one node, by name, in order of addition. The container
 * makes sure its owner's per-frame update runs while it holds components:
 * when it goes from empty to non-empty it schedules the owner's update,
 * unless the owner has scheduled its update itself, and `removeAll` takes
 * back only an update the container scheduled.
 */
class TSComponentContainer {
public:
    explicit TSComponentContainer(TSNode* owner);
    virtual ~TSComponentContainer();

    /** The component stored under `name`; null for a null name or none. */
    virtual TSComponent* get(const char* name) const;
    /**
     * Attaches a named component without an owner and calls its onEnter.
     * False for null, for a component that already has an owner, or when a
     * component of that name is already attached.
     */
    virtual bool add(TSComponent* component);
    /** Detaches the component of that name (onExit, then released); false when none. */
    virtual bool remove(const char* name);
    /** Detaches that component; false when it is not attached here. */
    virtual bool remove(TSComponent* component);
    /** Detaches every component in order of addition. */
    virtual void removeAll();
    /** Every component's update, in order of addition. */
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    void detach(TSComponent* component);

    TSDictionary* m_components;
    TSNode* m_owner;
    /** The owner's update was scheduled by this container. */
    bool m_scheduledUpdate;
};

} // namespace tessera

#endif
