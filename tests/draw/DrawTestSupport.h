#ifndef TESSERA_TESTS_DRAW_DRAWTESTSUPPORT_H
#define TESSERA_TESTS_DRAW_DRAWTESTSUPPORT_H

// Small scene pieces of the drawing tests.

#include "draw/TSDrawNode.h"
#include "scene/TSLayer.h"

namespace tessera_test {

/** A colour layer of `width` x `height` points at (x, y), autoreleased. */
inline tessera::TSLayerColor* colorLayer(const tessera::tsColorRGBA8& color, float x, float y, float width,
                                         float height)
{
    auto* layer = new tessera::TSLayerColor();
    layer->initWithColor(color, width, height);
    layer->setPosition(tessera::TSPoint(x, y));
    layer->autorelease();
    return layer;
}

/** A draw node holding one filled axis-aligned square, autoreleased. */
inline tessera::TSDrawNode* squareNode(float x, float y, float size)
{
    tessera::TSDrawNode* node = tessera::TSDrawNode::create();
    const tessera::TSPoint square[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    node->drawPolygon(square, 4, tessera::tsColorRGBAF{1, 1, 1, 1}, 0, tessera::tsColorRGBAF{0, 0, 0, 0});
    return node;
}

} // namespace tessera_test

#endif
