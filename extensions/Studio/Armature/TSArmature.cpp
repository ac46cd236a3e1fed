/*
 * Builds a skeleton of bones from the data registered under a name, steps its animation and draws
 * it in batches. create limits nesting and init makes the bones, poses them on the first frame of
 * the first movement and measures the offset point. Each frame, update steps the player, then the
 * top bones; visit then transforms, sorts and draws. Bones sit in a dictionary by name, in the
 * child list and, if they have no parent bone, in the top list; addBone and removeBone keep these
 * in step. A nested armature reaches the outer one through its parent bone and shares its texture
 * atlases.
 */
#include "Studio/Armature/TSArmature.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Studio/Armature/TSBone.h"
#include "Studio/Armature/animation/TSArmatureAnimation.h"
#include "Studio/Armature/animation/TSTween.h"
#include "Studio/Armature/display/TSDisplayManager.h"
#include "Studio/Armature/display/TSSkin.h"
#include "Studio/Armature/physics/TSColliderDetector.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "draw/tsDrawingPrimitives.h"
#include "effects/TSGrid.h"
#include "math/GL/matrix.h"
#include "platform/TSCommon.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"

namespace tessera {
namespace extension {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Stands in for a null or empty name, so all nameless armatures share one entry in the data
// manager.
constexpr const char* kNewArmatureName = "new_armature";

// Nested armatures that name more nested ones grow as a power of their bone
// count: one build (a create, or an init called outside any build, with all
// the armatures nested in it) makes no more than a fixed number in all.
int s_buildsRunning = 0;
// Has meaning only while a build runs. One more than kMaxBuiltTogether means that the limit was
// reached and has been logged.
int s_builtTogether = 0;

/** One init running; the first of a build starts its count with itself. */
class BuildScope {
public:
    // The count is tested before it is raised, so only the outermost init starts a new total;
    // create has already counted a nested armature by the time its init runs.
    BuildScope()
    {
        if (s_buildsRunning++ == 0)
            s_builtTogether = 1;
    }
    ~BuildScope() { --s_buildsRunning; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

} // namespace

TSArmature* TSArmature::create(const char* name)
{
    return create(name, nullptr);
}

// Returns an autoreleased armature, or null when a nesting rule refuses it. All the checks come
// before anything is allocated.
TSArmature* TSArmature::create(const char* name, TSBone* parentBone)
{
    // A child armature may not show itself or any armature it hangs in, and
    // nesting stops at a fixed depth whatever the names.
    int depth = 0;
    // Walks outwards from the parent bone through the armatures around it. With a limit of 3,
    // three outer armatures pass and a fourth is refused. A null name skips the name test but
    // still counts depth.
    for (TSArmature* outer = parentBone ? parentBone->getArmature() : nullptr; outer;
         outer = outer->getParentBone() ? outer->getParentBone()->getArmature() : nullptr) {
        if (++depth > kMaxNesting || (name && outer->getName() == name)) {
            tsLog("armature \"%s\": nested in itself or deeper than %d armatures; not built", name ? name : "",
                  kMaxNesting);
            return nullptr;
        }
    }
    // Outside a build nothing is counted here: the BuildScope in init counts this armature as the
    // first.
    if (s_buildsRunning > 0) {
        // Steps the count past the limit so that the message appears once per build. With a limit
        // of 100, the call that finds 100 logs and makes it 101; later calls find 101 and return
        // null silently.
        if (s_builtTogether == kMaxBuiltTogether) {
            tsLog("armature \"%s\": more than %d armatures built at once (nested in one another); the rest are "
                  "not built",
                  name ? name : "", kMaxBuiltTogether);
            ++s_builtTogether;
        }
        if (s_builtTogether > kMaxBuiltTogether)
            return nullptr;
        // Counted before init, so that armatures made inside that init already see this one in the
        // total.
        ++s_builtTogether;
    }
    TSArmature* armature = new TSArmature();
    if (armature->init(name, parentBone)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

// The player, the dictionaries and the top list stay null until init. update, addBone and
// removeBone use them unchecked, so init must run first.
TSArmature::TSArmature()
    : m_armatureData(nullptr), m_animationData(nullptr), m_textureAtlas(nullptr), m_parentBone(nullptr),
      m_version(0.0f), m_armatureTransformDirty(true), m_boneDic(nullptr),
      m_topBoneList(nullptr), m_blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, m_offsetPoint(0, 0),
      m_animation(nullptr), m_textureAtlasDic(nullptr)
{
}

// The null checks cover an armature that was never initialised. The animation data and the parent
// bone are not released, because no reference to them was taken.
TSArmature::~TSArmature()
{
    if (m_boneDic) {
        // Must run while the dictionary still holds the bones, as it finds them there.
        releaseBones();
        m_boneDic->removeAllObjects();
        m_boneDic->release();
    }
    if (m_topBoneList) {
        m_topBoneList->removeAllObjects();
        m_topBoneList->release();
    }
    if (m_textureAtlasDic)
        m_textureAtlasDic->release();
    if (m_animation)
        m_animation->release();
    if (m_armatureData)
        m_armatureData->release();
}

// Retains the new data before releasing the old, so data that only the old object kept alive
// survives the change. Null just lets go of the current data.
void TSArmature::setArmatureData(TSArmatureData* data)
{
    if (data == m_armatureData)
        return;
    if (data)
        data->retain();
    if (m_armatureData)
        m_armatureData->release();
    m_armatureData = data;
}

// Releases no bone: it cuts the links back to this armature, since a bone retained elsewhere may
// outlive it. The caller drops the dictionary afterwards.
void TSArmature::releaseBones()
{
    for (TSDictElement* element = m_boneDic->firstElement(); element;
         element = TSDictionary::nextElement(element)) {
        TSBone* bone = static_cast<TSBone*>(element->getObject());
        bone->getDisplayManager()->forgetParent(this);
        // A bone that has since moved to another armature keeps its new link.
        if (bone->getArmature() == this)
            bone->setArmature(nullptr);
    }
}

// Takes over the caller's reference: the player is not retained here, yet the next replacement or
// the destructor releases it.
void TSArmature::setAnimation(TSArmatureAnimation* animation)
{
    if (animation == m_animation)
        return;
    // Released, not deleted: a listener that replaces the player runs inside it.
    if (m_animation)
        m_animation->release();
    m_animation = animation;
}

// The parent bone is stored first because the init below needs it: update reads it to decide who
// dispatches events, and nested armatures follow it outwards to check their depth and names.
bool TSArmature::init(const char* name, TSBone* parentBone)
{
    m_parentBone = parentBone;
    return init(name);
}

// May run again on a live armature, which it empties and builds anew. It returns true even when
// the name has no data; the armature then has no bones.
bool TSArmature::init(const char* name)
{
    // Lives until init returns, so every armature made by the bones below counts towards this
    // build.
    const BuildScope build;
    TSNodeRGBA::init();
    removeAllChildren();
    // Released, not deleted: init may run from one of the player's own listeners.
    if (m_animation)
        m_animation->release();
    m_animation = new TSArmatureAnimation();
    m_animation->init(this);
    if (m_boneDic) {
        releaseBones();
        m_boneDic->release();
    }
    m_boneDic = new TSDictionary();
    if (m_topBoneList)
        m_topBoneList->release();
    // create gives an autoreleased array, so it is retained here; the dictionaries made with new
    // already carry this armature's reference.
    m_topBoneList = TSArray::create();
    m_topBoneList->retain();
    if (m_textureAtlasDic)
        m_textureAtlasDic->release();
    m_textureAtlasDic = new TSDictionary();
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_name = name ? name : "";
    setArmatureData(nullptr);
    // A plain pointer with no reference of its own, unlike the armature data.
    m_animationData = nullptr;

    TSArmatureDataManager* manager = TSArmatureDataManager::sharedArmatureDataManager();
    if (!m_name.empty()) {
        m_animationData = manager->getAnimationData(m_name.c_str());
        setArmatureData(manager->getArmatureData(m_name.c_str()));
        m_animation->setAnimationData(m_animationData);
        if (!m_armatureData)
            tsLog("armature \"%s\": no armature data; the armature is empty", m_name.c_str());
        else if (!m_animationData)
            tsLog("armature \"%s\": no animation data; the bones show nothing", m_name.c_str());
    } else {
        m_name = kNewArmatureName;
        setArmatureData(manager->getArmatureData(kNewArmatureName));
        if (!m_armatureData) {
            // Made only on the first nameless init; later ones find the entry in the manager. The
            // release below gives up the creator's reference once the manager and this armature
            // have the data.
            auto* data = new TSArmatureData();
            data->init();
            data->name = kNewArmatureName;
            manager->addArmatureData(kNewArmatureName, data, "");
            setArmatureData(data);
            data->release();
        }
        m_animationData = manager->getAnimationData(kNewArmatureName);
        if (!m_animationData) {
            m_animationData = new TSAnimationData();
            m_animationData->name = kNewArmatureName;
            manager->addAnimationData(kNewArmatureName, m_animationData, "");
            // The pointer is still used after this release, so it relies on the manager's
            // reference to keep the data alive.
            m_animationData->release();
        }
        m_animation->setAnimationData(m_animationData);
    }

    if (m_armatureData) {
        TSMovementData* firstMovement = nullptr;
        if (m_animationData && !m_animationData->movementNames.empty())
            firstMovement = m_animationData->getMovement(m_animationData->movementNames.front().c_str());
        // createBone may make a parent before its own turn in the dictionary. When that turn
        // comes, it returns the existing bone, which then gets its first frame like the others.
        for (TSDictElement* element = m_armatureData->boneDataDic.firstElement(); element;
             element = TSDictionary::nextElement(element)) {
            TSBone* bone = createBone(element->getStrKey());
            // Without a movement, a track or a first frame, the bone stays as createBone left it.
            if (!bone || !firstMovement)
                continue;
            TSMovementBoneData* track = firstMovement->getMovementBoneData(bone->getName().c_str());
            TSFrameData* frame = track ? track->getFrameData(0) : nullptr;
            if (!frame)
                continue;
            bone->getTweenData()->copy(frame);
            bone->changeDisplayWithIndex(frame->displayIndex, false);
            bone->setBlendFunc(frame->blendFunc);
            bone->updateZOrder();
            bone->updateColor();
        }
        // A step of zero time poses the bones without advancing the animation. It has to precede
        // updateOffsetPoint, which measures the boxes of the posed bones.
        update(0);
        updateOffsetPoint();
    }

    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Returns the bone of that name, making it and its missing ancestors if needed, or null when there
// is no data for it. If hand hangs on arm and arm on body, and none exists, the chain is hand,
// arm, body; they are made in reverse and hand is returned.
TSBone* TSArmature::createBone(const char* name)
{
    if (TSBone* existing = getBone(name))
        return existing;
    TSBoneData* boneData = m_armatureData ? m_armatureData->getBoneData(name) : nullptr;
    if (!boneData)
        return nullptr;

    // The bones still to make, from this one up its parents to the first
    // that exists, has no parent or names a missing one; a parent that
    // leads back into the chain makes the bone naming it a top bone. The
    // chain is made from its top down, without recursion.
    std::vector<std::pair<std::string, TSBoneData*>> chain;
    // Holds the data already in the chain; a failed insert below reveals a cycle. If a names b and
    // b names a, the chain stops at b, which becomes a top bone with a under it.
    std::unordered_set<const TSBoneData*> inChain;
    chain.emplace_back(name, boneData);
    inChain.insert(boneData);
    // First the existing bone that the chain joins, if there is one; in the second loop, the bone
    // made last, which is the parent of the next.
    TSBone* parent = nullptr;
    for (;;) {
        const TSBoneData* data = chain.back().second;
        // Points into the last chain entry, which a later emplace_back may move, so it is fetched
        // anew on each turn.
        const char* child = chain.back().first.c_str();
        if (data->parentName.empty())
            break;
        parent = getBone(data->parentName.c_str());
        if (parent)
            break;
        TSBoneData* parentData = m_armatureData->getBoneData(data->parentName.c_str());
        if (!parentData) {
            tsLog("armature \"%s\": bone \"%s\" names a missing parent \"%s\"; it becomes a top bone",
                  m_name.c_str(), child, data->parentName.c_str());
            break;
        }
        if (!inChain.insert(parentData).second) {
            tsLog("armature \"%s\": the parents of bone \"%s\" form a cycle; it becomes a top bone",
                  m_name.c_str(), child);
            break;
        }
        chain.emplace_back(data->parentName, parentData);
    }
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        TSBone* bone = TSBone::create(link->first.c_str());
        addBone(bone, parent ? parent->getName().c_str() : "");
        bone->setBoneData(link->second);
        // Index -1 leaves the bone without a display until a frame picks one.
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        parent = bone;
    }
    return parent;
}

// An empty, null or unknown parent name makes the bone a top bone. The parent must therefore be
// added before its children, as createBone does.
void TSArmature::addBone(TSBone* bone, const char* parentName)
{
    if (!bone)
        return;
    TSBone* parent = parentName && *parentName ? getBone(parentName) : nullptr;
    if (parent)
        parent->addChildBone(bone);
    else
        m_topBoneList->addObject(bone);
    bone->setArmature(this);
    m_boneDic->setObject(bone, bone->getName());
    // Whatever its parent bone, each bone is a direct child node of the armature, because
    // drawBones walks only this child list.
    addChild(bone);
}

TSBone* TSArmature::getBone(const char* name) const
{
    if (!m_boneDic || !name)
        return nullptr;
    return static_cast<TSBone*>(m_boneDic->objectForKey(name));
}

// Undoes addBone in every place that holds the bone, and takes its tween from the player.
void TSArmature::removeBone(TSBone* bone, bool recursion)
{
    if (!bone)
        return;
    // Each removal below may drop the last reference, so the bone is held until the end.
    bone->retain();
    // The player must not step the tween of a bone that is gone.
    m_animation->getTweenList()->removeObject(bone->getTween());
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    if (m_topBoneList->containsObject(bone))
        m_topBoneList->removeObject(bone);
    // The entry is found by the bone's present name, which must still be the one it was added
    // under.
    m_boneDic->removeObjectForKey(bone->getName());
    removeChild(bone, true);
    bone->release();
}

// An empty or unknown name, or the bone's own, makes it a top bone. A null name only detaches it
// from its old parent.
void TSArmature::changeBoneParent(TSBone* bone, const char* parentName)
{
    if (!bone)
        return;
    bone->retain();
    if (TSBone* oldParent = bone->getParentBone()) {
        oldParent->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    if (parentName) {
        TSBone* parent = getBone(parentName);
        if (parent && parent != bone) {
            parent->addChildBone(bone);
            // Leaving the bone in the top list would have update step it there as well as under
            // its parent.
            if (m_topBoneList->containsObject(bone))
                m_topBoneList->removeObject(bone);
        } else if (!m_topBoneList->containsObject(bone)) {
            m_topBoneList->addObject(bone);
        }
    }
    bone->setTransformDirty(true);
    bone->release();
}

void TSArmature::setParentBone(TSBone* parentBone)
{
    m_parentBone = parentBone;
    if (!m_boneDic)
        return;
    for (TSDictElement* element = m_boneDic->firstElement(); element; element = TSDictionary::nextElement(element))
        static_cast<TSBone*>(element->getObject())->setArmature(this);
}

// Counts the armatures around this one: 0 for a top armature, 2 for one hanging in an armature
// that itself hangs in another.
int TSArmature::getNesting()
{
    int depth = 0;
    for (TSBone* bone = m_parentBone; bone && bone->getArmature(); bone = bone->getArmature()->getParentBone())
        ++depth;
    return depth;
}

void TSArmature::update(float dt)
{
    // Brings the node's own transform up to date first, so that bones and
    // contours follow a move of the armature in this frame, not the next.
    nodeToParentTransform();
    // A listener may let go of the armature: it stays until this returns.
    retain();
    // The player steps the tweens first, so the bones walked next use this frame's values.
    m_animation->update(dt);
    for (TSObject* object : *m_topBoneList)
        static_cast<TSBone*>(object)->update(dt);
    // Cleared only after the walk, so that the bones can still see during it that the armature
    // moved.
    m_armatureTransformDirty = false;
    // The events the nested armatures queued during the walk.
    if (!m_parentBone || !m_parentBone->getArmature())
        m_animation->dispatchEvents();
    release();
}

void TSArmature::onEnter()
{
    TSNodeRGBA::onEnter();
    // Frame updates run only between onEnter and onExit.
    scheduleUpdate();
}

void TSArmature::onExit()
{
    TSNodeRGBA::onExit();
    unscheduleUpdate();
}

// Adds the turned and scaled offset point to the translation that the base class computes.
AffineTransform TSArmature::nodeToParentTransform()
{
    // Besides saving work, this keeps the offset from being added again to a cached transform.
    if (!m_transformDirty)
        return m_transform;
    TSNodeRGBA::nodeToParentTransform();

    // The bones' box starts at the offset point: its corner lands on the
    // node's position, turned and scaled with the node.
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (m_rotationX != 0.0f || m_rotationY != 0.0f) {
        cx = std::cos(-m_rotationX * kDegreesToRadians);
        sx = std::sin(-m_rotationX * kDegreesToRadians);
        cy = std::cos(-m_rotationY * kDegreesToRadians);
        sy = std::sin(-m_rotationY * kDegreesToRadians);
    }
    // With offset (10, 20) and scale 2, no rotation gives (20, 40); a rotation of 90 degrees on
    // both axes gives (40, -20).
    const float dx = cy * m_offsetPoint.x * m_scaleX - sx * m_offsetPoint.y * m_scaleY;
    const float dy = sy * m_offsetPoint.x * m_scaleX + cx * m_offsetPoint.y * m_scaleY;
    // The base transform already includes the additional one here, so the offset must pass through
    // its linear part too. Its translation is left out, as it is already in tx and ty.
    if (m_additionalTransformDirty) {
        m_transform.tx += dx * m_additionalTransform.a + dy * m_additionalTransform.c;
        m_transform.ty += dx * m_additionalTransform.b + dy * m_additionalTransform.d;
    } else {
        m_transform.tx += dx;
        m_transform.ty += dy;
    }
    m_armatureTransformDirty = true;
    return m_transform;
}

// Joins the boxes of the bones' displays in the armature's own space, then maps the result to the
// parent's space. Other child nodes are ignored, and without bones the box starts empty.
Rect TSArmature::boundingBox()
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first box replaces the zeros; otherwise the origin would always be inside. A lone box
    // from (10, 10) to (20, 20) would grow to start at (0, 0).
    bool first = true;
    if (m_children) {
        for (TSObject* object : *m_children) {
            TSBone* bone = dynamic_cast<TSBone*>(object);
            if (!bone)
                continue;
            const Rect r = bone->getDisplayManager()->getBoundingBox();
            if (first) {
                minX = r.getMinX();
                minY = r.getMinY();
                maxX = r.getMaxX();
                maxY = r.getMaxY();
                first = false;
            } else {
                minX = std::min(minX, r.getMinX());
                minY = std::min(minY, r.getMinY());
                maxX = std::max(maxX, r.getMaxX());
                maxY = std::max(maxY, r.getMaxY());
            }
        }
    }
    return tsRectApplyAffineTransform(Rect(minX, minY, maxX - minX, maxY - minY), nodeToParentTransform());
}

// The offset is the negated corner of the box, and the anchor is the same point as a fraction of
// the size. A box at (-30, -10) of 60 x 100 gives offset (30, 10) and anchor (0.5, 0.1).
void TSArmature::updateOffsetPoint()
{
    const Rect rect = boundingBox();
    setContentSize(rect.size);
    m_offsetPoint = TSPoint(-rect.origin.x, -rect.origin.y);
    // A box with no width or height keeps the old anchor, avoiding a division by zero.
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(TSPoint(m_offsetPoint.x / rect.size.width, m_offsetPoint.y / rect.size.height));
    // The cached transform was computed with the old offset, so it must be rebuilt.
    m_transformDirty = true;
}

// Passes the request outwards to the outermost armature, so that skins of nested armatures with
// the same texture share one atlas and can be drawn together.
TSTextureAtlas* TSArmature::getTextureAtlasWithTexture(TSTexture2D* texture)
{
    if (!texture)
        return nullptr;
    if (m_parentBone && m_parentBone->getArmature())
        return m_parentBone->getArmature()->getTextureAtlasWithTexture(texture);
    const intptr_t key = static_cast<intptr_t>(texture->getName());
    TSTextureAtlas* atlas = static_cast<TSTextureAtlas*>(m_textureAtlasDic->objectForIntKey(key));
    if (!atlas) {
        // Starts with room for 4 quads; drawBones doubles the capacity whenever the atlas is full.
        atlas = TSTextureAtlas::createWithTexture(texture, 4);
        m_textureAtlasDic->setObjectForIntKey(atlas, key);
    }
    return atlas;
}

// Does not visit the bones as ordinary child nodes: draw handles them, so that their quads can be
// batched.
void TSArmature::visit()
{
    if (!m_visible)
        return;
    mxGLPushMatrix();
    // Read once, so that beforeDraw and afterDraw stay paired even if the grid changes state while
    // drawing.
    const bool gridActive = m_grid && m_grid->isActive();
    if (gridActive)
        m_grid->beforeDraw();
    transform();
    // drawBones draws in child list order, so the list must be sorted first.
    sortAllChildren();
    draw();
    m_arrivalOrder = 0;
    if (gridActive)
        m_grid->afterDraw(this);
    mxGLPopMatrix();
}

// Called again after each node that draws itself, since such a node may leave another program or
// blend function set.
void TSArmature::drawSetup()
{
    tsGLEnable(m_glServerState);
    if (m_shaderProgram) {
        m_shaderProgram->use();
        m_shaderProgram->setUniformsForBuiltins();
    }
    tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
}

// Draws the collected quads and empties the atlas, so they are not drawn again at the next flush.
// The atlas stays current and can take more quads.
void TSArmature::flushBatch()
{
    if (!m_textureAtlas)
        return;
    m_textureAtlas->drawQuads();
    m_textureAtlas->removeAllQuads();
}

// Outlines each collider body as a closed polygon through its calculated vertices; bones without
// bodies are skipped.
void TSArmature::drawContour()
{
    if (!m_boneDic)
        return;
    std::vector<TSPoint> points;
    for (TSDictElement* element = m_boneDic->firstElement(); element;
         element = TSDictionary::nextElement(element)) {
        TSArray* bodies = static_cast<TSBone*>(element->getObject())->getColliderBodyList();
        if (!bodies)
            continue;
        for (TSObject* object : *bodies) {
            TSArray* vertices = static_cast<ColliderBody*>(object)->getCalculatedVertexList();
            points.clear();
            for (TSObject* vertex : *vertices) {
                const auto* v = static_cast<TSContourVertex2*>(vertex);
                points.emplace_back(v->x, v->y);
            }
            if (!points.empty())
                tsDrawPoly(points.data(), static_cast<unsigned int>(points.size()), true);
        }
    }
}

void TSArmature::draw()
{
    // The armature draws its own batch whether it is a top armature or not:
    // one hanging on a bone is drawn through its parent's draw (drawBones),
    // and keeps no atlas of that tree, which may go before it does.
    drawSetup();
    drawBones(this);
    flushBatch();
    // This pointer holds no reference, so it is dropped with the frame. The first skin of the next
    // draw sets it again.
    m_textureAtlas = nullptr;
}

// Adds the skins to the atlas of batch, the armature whose draw is running: this one, or an outer
// one when nested. Returns false when an atlas cannot grow, which ends the walk through all
// levels; draw still flushes what was collected.
bool TSArmature::drawBones(TSArmature* batch)
{
    if (!m_children)
        return true;
    for (TSObject* object : *m_children) {
        TSBone* bone = dynamic_cast<TSBone*>(object);
        if (!bone) {
            // Quads collected so far lie behind this node, so they must be drawn before it.
            batch->flushBatch();
            static_cast<TSNode*>(object)->visit();
            drawSetup();
            continue;
        }
        TSNode* node = bone->getDisplayRenderNode();
        if (!node)
            continue;
        switch (bone->getDisplayRenderNodeType()) {
        case kDisplaySprite: {
            TSSkin* skin = static_cast<TSSkin*>(node);
            TSTextureAtlas* atlas = skin->getTextureAtlas();
            if (!atlas)
                break;
            // A bone whose blend differs from the armature's is drawn on its
            // own every frame, not only on the frame its blend changed.
            const _tsBlendFunc func = bone->getBlendFunc();
            const bool ownBlend =
                bone->isBlendDirty() || func.src != m_blendFunc.src || func.dst != m_blendFunc.dst;
            // A batch has one texture and one blend function, so the waiting quads go out before
            // either changes.
            if (batch->m_textureAtlas && (atlas != batch->m_textureAtlas || ownBlend))
                batch->flushBatch();
            batch->m_textureAtlas = atlas;
            // Room is made before updateTransform puts the skin's quad into the atlas; a full
            // atlas of 4 grows to 8.
            if (atlas->getCapacity() == atlas->getTotalQuads() && !atlas->resizeCapacity(atlas->getCapacity() * 2))
                return false;
            skin->updateTransform();
            if (ownBlend) {
                tsGLBlendFunc(func.src, func.dst);
                // The atlas holds only this skin's quad now, so the bone's blend function touches
                // nothing else; the armature's is then restored for the quads that follow.
                batch->flushBatch();
                tsGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
                bone->setBlendDirty(false);
            }
            break;
        }
        case kDisplayArmature: {
            TSArmature* child = static_cast<TSArmature*>(node);
            // Drawn only by the bone it hangs on, in that bone's place, into
            // the batch of the draw that runs.
            if (child->getParentBone() == bone && !child->drawBones(batch))
                return false;
            break;
        }
        default:
            // Any other kind of display draws itself, so the batch is flushed first to keep the
            // order and the GL state is set again afterwards.
            batch->flushBatch();
            node->visit();
            drawSetup();
            break;
        }
    }
    return true;
}

} // namespace extension
} // namespace tessera
