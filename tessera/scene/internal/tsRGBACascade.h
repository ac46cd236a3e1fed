#ifndef TESSERA_BASE_NODES_INTERNAL_TSRGBACASCADE_H
#define TESSERA_BASE_NODES_INTERNAL_TSRGBACASCADE_H

// The steps of colour and opacity cascading shared by the nodes that carry
// colour (TSNodeRGBA, TSLayerRGBA): what a node takes from its parent, its
// displayed value from its own one, and the push down to its children.

#include "core/TSArray.h"
#include "scene/TSNode.h"

namespace tessera {

/** A parent's displayed opacity when it cascades too, else 255. */
inline unsigned char tsOpacityFromParent(TSNode* parent)
{
    auto* rgba = dynamic_cast<TSRGBAProtocol*>(parent);
    return rgba && rgba->isCascadeOpacityEnabled() ? rgba->getDisplayedOpacity() : 255;
}

/** A parent's displayed colour when it cascades too, else white. */
inline tsColorRGB8 tsColorFromParent(TSNode* parent)
{
    auto* rgba = dynamic_cast<TSRGBAProtocol*>(parent);
    if (rgba && rgba->isCascadeColorEnabled())
        return rgba->getDisplayedColor();
    return tsColorRGB8{255, 255, 255};
}

/** A displayed component: the own value scaled by the parent's (0..255). */
inline unsigned char tsCascadedComponent(unsigned char parent, unsigned char own)
{
    return static_cast<unsigned char>(parent * own / 255.0);
}

inline tsColorRGB8 tsCascadedColor(const tsColorRGB8& parent, const tsColorRGB8& own)
{
    return tsColorRGB8{tsCascadedComponent(parent.r, own.r), tsCascadedComponent(parent.g, own.g),
                       tsCascadedComponent(parent.b, own.b)};
}

/** Hands a displayed opacity to the children that carry colour. */
inline void tsCascadeOpacityToChildren(TSArray* children, unsigned char opacity)
{
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (auto* item = dynamic_cast<TSRGBAProtocol*>(children->objectAtIndex(i)))
            item->updateDisplayedOpacity(opacity);
}

/** Hands a displayed colour to the children that carry colour. */
inline void tsCascadeColorToChildren(TSArray* children, const tsColorRGB8& color)
{
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (auto* item = dynamic_cast<TSRGBAProtocol*>(children->objectAtIndex(i)))
            item->updateDisplayedColor(color);
}

} // namespace tessera

#endif
