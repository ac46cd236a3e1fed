#include "Studio/Armature/display/TSSkin.h"

#include "Studio/Armature/TSArmature.h"
#include "Studio/Armature/TSBone.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSTextureAtlas.h"

namespace tessera {
namespace extension {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

} // namespace

TSSkin* TSSkin::create()
{
    TSSkin* skin = new TSSkin();
    if (skin->init()) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

TSSkin* TSSkin::createWithSpriteFrameName(const char* name)
{
    TSSkin* skin = new TSSkin();
    if (skin->initWithSpriteFrameName(name)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

TSSkin::TSSkin() : m_bone(nullptr), m_armature(nullptr), m_skinTransform(tsAffineTransformMakeIdentity()) {}

bool TSSkin::initWithSpriteFrameName(const char* name)
{
    TSSpriteFrame* frame = name ? TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr;
    if (!frame)
        return false;
    m_displayName = name;
    return initWithSpriteFrame(frame);
}

bool TSSkin::initWithFile(const char* fileName)
{
    const bool done = TSSprite::initWithFile(fileName);
    m_displayName = fileName ? fileName : "";
    return done;
}

void TSSkin::setSkinData(const TSBaseData& data)
{
    m_skinData.copy(&data);
    setScaleX(m_skinData.scaleX);
    setScaleY(m_skinData.scaleY);
    setRotationX(m_skinData.skewX * kRadiansToDegrees);
    setRotationY(-m_skinData.skewY * kRadiansToDegrees);
    setPosition(TSPoint(m_skinData.x, m_skinData.y));
    m_skinTransform = nodeToParentTransform();
    updateArmatureTransform();
}

void TSSkin::setBone(TSBone* bone)
{
    m_bone = bone;
    // The skin keeps nothing of an armature its bone left: a bone without
    // one gives it none, and no atlas. A skin without a texture (an empty
    // display name) gathers into no atlas either.
    m_armature = bone ? bone->getArmature() : nullptr;
    setTextureAtlas(m_armature && m_texture ? m_armature->getTextureAtlasWithTexture(m_texture) : nullptr);
}

void TSSkin::updateArmatureTransform()
{
    if (!m_bone)
        return;
    // The product of the skin's and the bone's transforms, written out here
    // so that the per-bone update makes no call for it.
    const AffineTransform& s = m_skinTransform;
    const AffineTransform b = m_bone->nodeToArmatureTransform();
    m_transform =
        AffineTransform{s.a * b.a + s.b * b.c, s.a * b.b + s.b * b.d,          s.c * b.a + s.d * b.c,
                        s.c * b.b + s.d * b.d, s.tx * b.a + s.ty * b.c + b.tx, s.tx * b.b + s.ty * b.d + b.ty};
}

void TSSkin::updateTransform()
{
    if (m_visible) {
        const AffineTransform& t = m_transform;
        const float x1 = m_offsetPosition.x;
        const float y1 = m_offsetPosition.y;
        const float x2 = x1 + m_rect.size.width;
        const float y2 = y1 + m_rect.size.height;
        const float z = m_vertexZ;
        m_quad.bl.vertices = {x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, z};
        m_quad.br.vertices = {x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, z};
        m_quad.tl.vertices = {x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, z};
        m_quad.tr.vertices = {x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, z};
    } else {
        // Hidden skins keep their place in the atlas so that it keeps the draw order.
        m_quad.bl.vertices = m_quad.br.vertices = m_quad.tl.vertices = m_quad.tr.vertices = {0, 0, 0};
    }
    if (m_textureAtlas)
        m_textureAtlas->updateQuad(&m_quad, m_textureAtlas->getTotalQuads());
}

AffineTransform TSSkin::nodeToWorldTransform()
{
    if (!m_armature)
        return m_transform;
    return tsAffineTransformConcat(m_transform, m_armature->nodeToWorldTransform());
}

} // namespace extension
} // namespace tessera
