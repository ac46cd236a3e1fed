/*
 * Makes and copies the settings that tell a layout where to put a child. Cloning runs in two
 * virtual steps: createCloneInstance builds an object of the receiver's own class, then
 * copyProperties fills it, with each override calling the base first so that the margin comes
 * along. The type tag is not copied, because each constructor has already set it.
 */
#include "gui/UILayoutParameter.h"

namespace tessera {
namespace ui {

namespace {

template <class T>
T* createAutoreleased()
{
    T* parameter = new T();
    parameter->autorelease();
    return parameter;
}

} // namespace

LayoutParameter* LayoutParameter::create()
{
    return createAutoreleased<LayoutParameter>();
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* parameter = createCloneInstance();
    parameter->copyProperties(this);
    return parameter;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    m_margin = model->m_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createAutoreleased<LinearLayoutParameter>();
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another class passes on its margin only; the gravity here stays as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        m_gravity = linear->m_gravity;
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createAutoreleased<RelativeLayoutParameter>();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        // m_placed is left out because it belongs to a layout pass, so a clone starts unplaced.
        m_align = relative->m_align;
        m_relativeName = relative->m_relativeName;
        m_relativeToName = relative->m_relativeToName;
    }
}

} // namespace ui
} // namespace tessera
