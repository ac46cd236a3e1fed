/*
 * Free functions that make, load, fit, flip and inspect the renderer node of a widget, which is
 * either a plain or a nine-slice sprite. They keep no state: the caller passes the renderer
 * together with the scale9 flag it was created with, and that flag alone picks the static_cast, so
 * the two must agree. A plain sprite is sized through its scale and flipped through its flags. A
 * nine-slice sprite is sized through its preferred size, which leaves the sign of its scale to
 * carry the flip.
 */
#include "gui/UIWidgetImage.h"

#include <typeinfo>

#include "gui/TSScale9Sprite.h"
#include "gui/layoutNumbers.h"
#include "labels/TSLabelTTF.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"

using tessera::extension::TSScale9Sprite;

namespace tessera {
namespace ui {

namespace {

/** The renderer as a sprite (labels are sprites too), nullptr when it is none; a plain sprite is told cheaply. */
TSSprite* spriteOf(TSNode* renderer)
{
    // The renderer must not be null, since typeid on a dereferenced null pointer throws; both flip
    // functions check first. Subclasses such as labels fail the exact match and go through
    // dynamic_cast.
    if (typeid(*renderer) == typeid(TSSprite))
        return static_cast<TSSprite*>(renderer);
    return dynamic_cast<TSSprite*>(renderer);
}

} // namespace

TSNode* createImageRenderer(bool scale9)
{
    if (scale9)
        return TSScale9Sprite::create();
    return TSSprite::create();
}

bool loadImageRenderer(TSNode* renderer, bool scale9, const char* name, TextureResType kind, const Rect& capInsets)
{
    if (!renderer || !name || !*name)
        return false;
    if (scale9) {
        auto* nine = static_cast<TSScale9Sprite*>(renderer);
        bool loaded = false;
        if (kind == kTextureResLocal)
            loaded = nine->initWithFile(name);
        else if (kind == kTextureResPlist)
            loaded = nine->initWithSpriteFrameName(name);
        if (loaded)
            nine->setCapInsets(capInsets);
        return loaded;
    }
    auto* sprite = static_cast<TSSprite*>(renderer);
    if (kind == kTextureResLocal)
        return sprite->initWithFile(name);
    if (kind == kTextureResPlist) {
        // The sprite is made already: it takes the frame's texture and
        // rectangle, and keeps its colour, flips and anchor, which its widget
        // gives it again after every load.
        TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
        // Returning before the sprite is touched keeps the image it already shows.
        if (!frame)
            return false;
        sprite->setDisplayFrame(frame);
        return true;
    }
    return false;
}

void setRendererCapInsets(TSNode* renderer, bool scale9, const Rect& capInsets)
{
    if (renderer && scale9)
        static_cast<TSScale9Sprite*>(renderer)->setCapInsets(capInsets);
}

TSPoint fitRenderer(TSNode* renderer, bool scale9, bool ignoreSize, const TSSize& widgetSize,
                    const TSSize& natural)
{
    const TSPoint unit(1.0f, 1.0f);
    if (!renderer)
        return unit;
    if (ignoreSize) {
        // A nine-slice renderer is skipped because its scale may hold a flip of -1, which a reset
        // to 1 would undo.
        if (!scale9)
            renderer->setScale(1.0f);
        return unit;
    }
    if (scale9) {
        static_cast<TSScale9Sprite*>(renderer)->setPreferredSize(widgetSize);
        return unit;
    }
    // An empty natural size would divide by zero below.
    if (natural.width <= 0.0f || natural.height <= 0.0f) {
        renderer->setScale(1.0f);
        return unit;
    }
    // A 200 by 50 widget showing a 100 by 100 image gets the scale (2, 0.5). finitePoint bounds a
    // quotient that overflows when the natural size is tiny.
    const TSPoint scale =
        finitePoint(TSPoint(widgetSize.width / natural.width, widgetSize.height / natural.height));
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    return scale;
}

void flipRendererX(TSNode* renderer, bool scale9, bool flipped)
{
    if (!renderer)
        return;
    // This overwrites the horizontal scale instead of negating it, so repeating a call with the
    // same flag changes nothing.
    if (scale9)
        renderer->setScaleX(flipped ? -1.0f : 1.0f);
    else if (TSSprite* sprite = spriteOf(renderer))
        sprite->setFlipX(flipped);
}

void flipRendererY(TSNode* renderer, bool scale9, bool flipped)
{
    if (!renderer)
        return;
    if (scale9)
        renderer->setScaleY(flipped ? -1.0f : 1.0f);
    else if (TSSprite* sprite = spriteOf(renderer))
        sprite->setFlipY(flipped);
}

void switchIgnoreSizeForScale9(Widget* widget, bool scale9, bool& prevIgnoreSize)
{
    if (scale9) {
        // The setting is read before setIgnoreSize(false) replaces it. Call this only when the
        // mode really changes: turning on twice in a row would remember the false set by the first
        // call.
        const bool ignore = widget->isIgnoreContentAdaptWithSize();
        widget->setIgnoreSize(false);
        prevIgnoreSize = ignore;
    } else {
        widget->setIgnoreSize(prevIgnoreSize);
    }
}

TSRGBAProtocol* rendererRGBA(TSNode* renderer)
{
    if (!renderer)
        return nullptr;
    const std::type_info& type = typeid(*renderer);
    if (type == typeid(TSSprite))
        return static_cast<TSSprite*>(renderer);
    if (type == typeid(TSScale9Sprite))
        return static_cast<TSScale9Sprite*>(renderer);
    if (type == typeid(TSLabelTTF))
        return static_cast<TSLabelTTF*>(renderer);
    // TSNode is not itself a TSRGBAProtocol, so this searches across the object's bases at run
    // time and gives null when the node has no colour side.
    return dynamic_cast<TSRGBAProtocol*>(renderer);
}

TSSize rendererSize(TSNode* renderer)
{
    return renderer ? renderer->getContentSize() : TSSize();
}

} // namespace ui
} // namespace tessera
