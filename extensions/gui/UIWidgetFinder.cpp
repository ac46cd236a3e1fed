/*
 * Searches widget trees by testing each candidate's name, action tag or relative layout name,
 * without changing the tree. The name and tag searches hand a small test to one shared recursive
 * template, while the relative-name search loops over the root's direct children and never tests
 * the root itself.
 */
#include "gui/UIWidgetFinder.h"

#include <cstring>

namespace tessera {
namespace ui {

namespace {

/** The first widget of the tree, in pre-order, that `matches`. */
template <class Match>
Widget* findFirst(Widget* root, const Match& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    // The unchecked cast below relies on getChildren listing widget children only, so plain and
    // renderer nodes are never visited.
    if (TSArray* children = root->getChildren())
        for (TSObject* child : *children)
            if (Widget* found = findFirst(static_cast<Widget*>(child), matches))
                return found;
    return nullptr;
}

} // namespace

Widget* WidgetFinder::findWidgetByName(Widget* root, const char* name)
{
    if (!name)
        return nullptr;
    return findFirst(root, [name](Widget* widget) { return std::strcmp(widget->getName(), name) == 0; });
}

Widget* WidgetFinder::findWidgetByActionTag(Widget* root, int tag)
{
    return findFirst(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

Widget* WidgetFinder::findWidgetByRelativeName(Widget* root, const char* name)
{
    if (!root || !name)
        return nullptr;
    TSArray* children = root->getChildren();
    if (!children)
        return nullptr;
    for (TSObject* object : *children) {
        Widget* child = static_cast<Widget*>(object);
        // A child without a relative parameter gives null here and is skipped.
        auto* parameter =
            dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(kLayoutParameterRelative));
        if (parameter && std::strcmp(parameter->getRelativeName(), name) == 0)
            return child;
    }
    return nullptr;
}

} // namespace ui
} // namespace tessera
