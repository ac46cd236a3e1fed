#ifndef TESSERA_GUI_TIMELINE_H
#define TESSERA_GUI_TIMELINE_H

#include <string>

#include <rapidjson/document.h>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSObject.h"

namespace tessera {
namespace extension {

/**
 * One named animation of a UI file: an ActionNode per animated widget, in
 * the order of the file, with the seconds per frame index they share and
 * the length of the longest.
 */
class ActionObject : public TSObject {
public:
    ActionObject();
    ~ActionObject() override;

    /**
     * Reads one element of the file's "actionlist": name, loop flag, unit
     * time, then every node (whose widget is looked up under root, a widget)
     * with its actions built. A missing name leaves the name empty.
     */
    void initWithDictionary(const rapidjson::Value& dic, TSObject* root);

    void setName(const char* name) { m_name = name ? name : ""; }
    const std::string& getName() const { return m_name; }
    void setLoop(bool loop) { m_loop = loop; }
    bool getLoop() const { return m_loop; }
    /** Stores the seconds per frame index and hands them to every node, which builds its actions again. */
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_unitTime; }
    /** The longest node's span of frames times the unit time. */
    float getTotalTime() const { return m_totalTime; }
    /** The nodes (ActionNode), in file order. */
    TSArray* getActionNodes() const { return m_actionNodes; }

private:
    TSArray* m_actionNodes;
    std::string m_name;
    bool m_loop;
    float m_unitTime;
    float m_totalTime;
};

/**
 * Keeps the animations of every UI file read, by the file's last path
 * component, for the rest of the run. A file read again replaces its
 * animations.
 */
class ActionManager : public TSObject {
public:
    static ActionManager* sharedManager();

    ~ActionManager() override;

    /**
     * Builds the animations of `animation` (a UI file's "animation" part,
     * possibly null) over the widget tree under root and stores them under
     * fileName's last component.
     */
    void initWithDictionary(const char* fileName, const rapidjson::Value& animation, TSObject* root);

    /** The animations (ActionObject) stored for the file; null when it was never read. */
    TSArray* getActionObjects(const char* fileName) const;

private:
    ActionManager();

    TSDictionary* m_actionDic;
};

} // namespace extension
} // namespace tessera

#endif
