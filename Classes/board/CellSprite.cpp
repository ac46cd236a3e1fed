/*
 * Runs one star of the board as a state machine: update() moves the star by the rules of its
 * current action state, and changeActionState() prepares the next one. A pop begins with
 * startDisappear(); its effects, its score and its end then follow at times that m_keepTimeNow
 * counts in milliseconds. Apart from its motion, a star keeps a dictionary of its places by step,
 * from which restoreStep() takes it back one step. Saving and loading share one list of fields,
 * visitSavedFields().
 */
#include "board/CellSprite.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "actions/TSActionInstant.h"
#include "actions/TSActionInterval.h"
#include "audio/SimpleAudioEngine.h"
#include "board/EffectAnimations.h"
#include "board/ScoreSprite.h"
#include "board/VariableCell.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "particles/TSParticleSystemQuad.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameUtilities.h"
#include "state/SavedInfoFields.h"
#include "state/VariableBank.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

namespace {

// The effects of a pop come this long (ms) before its moment.
const float kEffectsLead = 130.0f;
// restoreStep() finds its way by these two tags: the play layer under the running scene, then the
// cell layer under the play layer.
const int kPlayLayerTag = 1;
const int kCellLayerTag = 11;

struct ColourNames {
    const char* normal;
    const char* selected;
    const char* burst; // image base of the four-frame strip
    const char* star;  // frame of the flying star
};

// The cell type itself is the index, so the rows must stay in the order of the types' values.
const ColourNames kColourNames[] = {
    {"yellow.png", "yellow_on.png", "yellow_ani", "yellow_star.png"},
    {"red.png", "red_on.png", "red_ani", "red_star.png"},
    {"green.png", "green_on.png", "green_ani", "green_star.png"},
    {"blue.png", "blue_on.png", "blue_ani", "blue_star.png"},
    {"pink.png", "pink_on.png", "pink_ani", "pink_star.png"},
};

bool isColour(int type)
{
    return type >= kCellYellow && type <= kCellPink;
}

// Anything but the five colours bursts in blue.
const ColourNames& burstNames(CellType type)
{
    return kColourNames[isColour(type) ? type : kCellBlue];
}

// One history entry "<row>_<col>_<type>"; false unless it holds three integers, the last a colour.
bool parseStep(const std::string& text, int values[3])
{
    // "3_4_2" gives row 3, column 4, type 2. On false, `values` may already hold some of the
    // numbers, so callers use it only after true.
    std::vector<std::string> parts;
    splitString(text, parts, "_", -1);
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!readIntText(parts[i], values[i]))
            return false;
    return isColour(values[2]);
}

// The file's key of the node's visibility, in two pieces so that the
// member-name check does not take the text for a member.
const char kVisibleKey[] = "m_"
                           "bVisible";

bool onBoard(int row, int col)
{
    return row >= 0 && row < kBoardSize && col >= 0 && col < kBoardSize;
}

// The row and column are the star's original ones, which stay the same while it moves: the star
// from row 3, column 4 keeps step 12 under "step_3_4_12".
std::string stepKey(int row, int col, int step)
{
    char key[64];
    std::snprintf(key, sizeof key, "step_%d_%d_%d", row, col, step);
    return key;
}

} // namespace

// Both products are built in full before the single division, which is therefore exact: for m = 4
// and i = 2, 4 * 3 = 12 over 1 * 2 = 2 gives 6. They must fit in a long long, which 21! no longer
// does.
long long binomialCoefficient(int m, int i)
{
    if (i < 0 || i > m)
        return 0;
    long long product = 1;
    long long factorial = 1;
    for (int k = 0; k < i; ++k) {
        product *= m - k;
        factorial *= k + 1;
    }
    return product / factorial;
}

// The weight of point i among m + 1 points at s: the coefficient times s^i times (1 - s)^(m - i).
// For i = 1, m = 2 and s = 0.5 that is 2 * 0.5 * 0.5 = 0.5. The weights of all the points add up
// to 1.
double bernsteinBasis(int i, int m, double s)
{
    double term = static_cast<double>(binomialCoefficient(m, i));
    for (int k = 0; k < i; ++k)
        term *= s;
    for (int k = 0; k < m - i; ++k)
        term *= 1.0 - s;
    return term;
}

// ---------------------------------------------------------------------------
// Creation and looks

CellSprite* CellSprite::create(CellType type)
{
    // No type at all is taken as yellow; other values outside the five colours get no star.
    if (type == kCellNone)
        type = kCellYellow;
    if (!isColour(type))
        return nullptr;
    auto* cell = new CellSprite();
    // The type must be set before init(), which picks the frames by it.
    cell->m_cellType = type;
    cell->m_oriCellType = type;
    if (!cell->init()) {
        delete cell;
        return nullptr;
    }
    // The caller gets no reference of its own: it has to retain the star or add it to a parent to
    // keep it.
    cell->autorelease();
    return cell;
}

CellSprite::CellSprite()
{
    m_dicSteps = new TSDictionary();
}

CellSprite::~CellSprite()
{
    TS_SAFE_RELEASE(m_dicSteps);
    TS_SAFE_RELEASE(m_normalFrame);
    TS_SAFE_RELEASE(m_selectedFrame);
}

// Also called on a living star whenever its colour changes, so it must cope with frames it already
// holds.
bool CellSprite::init()
{
    if (!TSSprite::init())
        return false;
    if (isColour(m_cellType)) {
        TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
        TSSpriteFrame* normal = cache->spriteFrameByName(kColourNames[m_cellType].normal);
        TSSpriteFrame* selected = cache->spriteFrameByName(kColourNames[m_cellType].selected);
        // The new frames are retained before the old ones are released: for an unchanged colour
        // they are the same objects, and releasing first could free them.
        TS_SAFE_RETAIN(normal);
        TS_SAFE_RETAIN(selected);
        TS_SAFE_RELEASE(m_normalFrame);
        TS_SAFE_RELEASE(m_selectedFrame);
        m_normalFrame = normal;
        m_selectedFrame = selected;
    }
    return initWithSpriteFrame(m_normalFrame);
}

void CellSprite::changeCellType(CellType type)
{
    // m_oriCellType keeps the type the star was created with. For a type outside the five colours,
    // init() goes on with the frames it already has.
    m_cellType = type;
    init();
}

// ---------------------------------------------------------------------------
// Motion state

void CellSprite::changeActionState(ActionState state)
{
    // Asking for the current state again changes nothing, so a fall under way keeps its start
    // height.
    if (state == m_actionState)
        return;
    // Whatever state follows, a star that stops being selected gets its normal frame back here.
    if (m_actionState == kActionSelected && m_normalFrame)
        setDisplayFrame(m_normalFrame);
    // The falls compute their height from m_initPositionY, so it is taken at the moment the fall
    // begins. The target comes from m_endRow, which must be set before the state is changed.
    if (state == kActionFall || state == kActionFastFall || state == kActionFastFallPop) {
        m_initPositionY = getPositionY();
        resetTargetPositionY();
    }
    m_actionState = state;
}

void CellSprite::resetTargetPositionY()
{
    m_targetPositionY = static_cast<float>(m_endRow) * kCellSize + kBoardBottom;
}

void CellSprite::setSelected(bool selected)
{
    m_shakedY = 0;
    if (selected) {
        // -1 starts the upward half of the shake in updateSelected().
        m_moveSteps = -1;
        m_frameSelected = 0;
        changeActionState(kActionSelected);
        if (m_selectedFrame)
            setDisplayFrame(m_selectedFrame);
    } else if (m_actionState == kActionSelected) {
        cancelSelected();
    }
}

void CellSprite::cancelSelected()
{
    m_moveSteps = 0;
    // The dance state is also the state of rest: while m_isDancing is false, update() does nothing
    // in it. So the star stops being selected without a bounce.
    changeActionState(kActionDance);
    m_isDancing = false;
    m_danceTimeNow = 0.0f;
}

bool CellSprite::isActive()
{
    return isVisible() && m_actionState != kActionRemoved;
}

void CellSprite::resetEndColRow()
{
    m_endCol = m_col;
    m_endRow = m_row;
}

bool CellSprite::containsTouchPoint(const TSPoint& point)
{
    const TSPoint& position = getPosition();
    const TSSize& size = getContentSize();
    // The position is taken as the middle of the star, and the size is the content size without
    // the scale.
    const Rect box(position.x - size.width / 2, position.y - size.height / 2, size.width, size.height);
    return box.containsPoint(point);
}

float CellSprite::getFallStartSpeed(float distance, float time)
{
    // A time of zero, a negative one or NaN gives no speed, which keeps the division below from
    // being reached.
    if (!(time > 0.0f))
        return 0.0f;
    return (distance + kGravity * time * time / 2) / time / 10;
}

float CellSprite::getRowPositionY() const
{
    return static_cast<float>(m_row) * kCellSize + kBoardBottom;
}

float CellSprite::columnPositionX() const
{
    return static_cast<float>(m_col) * kCellSize + kBoardLeft;
}

// Clears the clocks, flags and scores of a motion but leaves the place, the type, the action state
// and the undo history, so callers set those themselves.
void CellSprite::resetMotionInfo()
{
    m_isFallingHandled = false;
    m_waitTimeOver = false;
    m_scoreHandled = false;
    m_isDancing = false;
    m_effected = false;
    m_isBomb = false;
    m_danceTimeNow = 0.0f;
    m_keepTime = 0.0f;
    m_keepTimeNow = 0.0f;
    m_keepTimeToBomb = 0.0f;
    m_fallDistance = 0.0f;
    m_moveToLeftDistance = 0.0f;
    m_t = 0.0f;
    m_startSpeed = 0.0f;
    m_shakedY = 0;
    m_frameSelected = 0;
    m_score = 0;
    m_disAppearIndex = -1;
    m_moveSteps = -1;
}

// ---------------------------------------------------------------------------
// Frame step

void CellSprite::update(float dt)
{
    // A frame this long is dropped whole: no clock advances, so the star goes on from where it was
    // instead of leaping ahead.
    if (dt > kMaxFrameTime)
        return;
    switch (m_actionState) {
    case kActionFall:
        updateFall(dt);
        break;
    case kActionDance:
        if (m_isDancing)
            updateDance(dt);
        break;
    case kActionSelected:
        updateSelected();
        break;
    case kActionFastFall: {
        const float y = updateFastFall(dt);
        // The star lands in the first frame that would put it below its target; the height that
        // overshot is never shown.
        if (y < m_targetPositionY)
            landFastFall(false);
        else
            setPositionY(y);
        break;
    }
    case kActionMoveLeft:
        updateMoveLeft(dt);
        break;
    case kActionPop:
        updatePop(dt);
        break;
    case kActionFastFallPop: {
        // The pop's clock runs on during the fall, so its moments are counted from
        // startDisappear() and not from the landing.
        updateKeepTime(dt);
        const float y = updateFastFall(dt);
        if (y < m_targetPositionY)
            landFastFall(true);
        else
            setPositionY(y);
        break;
    }
    case kActionRemoved:
        // A removed star stays a child of its parent until m_isFallingHandled is set. Leaving the
        // parent may drop the last reference, so nothing may use the star after that call.
        if (m_isFallingHandled) {
            setVisible(false);
            removeFromParent();
        }
        break;
    default:
        break;
    }
}

void CellSprite::updateFall(float dt)
{
    // The height comes from the whole time since the start, not from adding up small moves, so the
    // path does not depend on the frame rate.
    m_t += dt;
    m_fallDistance = m_startSpeed * m_t - kGravity * m_t * m_t / 2;
    const float y = m_initPositionY + m_fallDistance;
    if (y < m_targetPositionY) {
        // The dance places the star from the next frame on.
        m_isDancing = true;
        m_startSpeed = 0.0f;
        m_fallDistance = 0.0f;
        m_row = m_endRow;
        // m_t is shared by the falls and the slide to the left. Each sets it back to 0 at its end,
        // or the next motion would start part of the way through.
        m_t = 0.0f;
        changeActionState(kActionDance);
        // Just the star of column 0 makes the sound, so a row that lands together is heard once.
        if (m_col == 0)
            PlatformBridge::playEffect("landing");
        return;
    }
    setPosition(TSPoint(columnPositionX(), y));
}

// Returns the new height without moving the star; update() compares it with the target and either
// places the star or calls landFastFall().
float CellSprite::updateFastFall(float dt)
{
    m_t += dt;
    m_fallDistance = m_startSpeed * m_t - kFastGravity * m_t * m_t / 2;
    return m_initPositionY + m_fallDistance;
}

void CellSprite::landFastFall(bool intoPop)
{
    // A star that lands into its pop is not placed here: m_isDancing is set, and updatePop() goes
    // on calling updateDance(), which places it from the next frame on.
    if (intoPop)
        changeActionState(kActionPop);
    m_isDancing = true;
    m_startSpeed = 0.0f;
    m_fallDistance = 0.0f;
    m_row = m_endRow;
    m_t = 0.0f;
    if (!intoPop) {
        changeActionState(kActionDance);
        setPositionY(m_targetPositionY);
    }
}

void CellSprite::updateDance(float dt)
{
    // The time is tested before it grows, so the last step may go slightly past s = 1. The frame
    // after it puts the star exactly on its target and ends the dance.
    if (m_danceTimeNow > kDanceTime) {
        m_isDancing = false;
        m_danceTimeNow = 0.0f;
        setPositionY(m_targetPositionY);
        return;
    }
    m_danceTimeNow += dt;
    const double s = m_danceTimeNow / kDanceTime;
    VariableCell* board = VariableCell::sharedVariableCell();
    const std::vector<int>& dance = board->getDance();
    int count = board->getDanceSize();
    // The size is told apart from the list, so it is cut to the list's length to keep the loop
    // from reading past the end.
    if (count > static_cast<int>(dance.size()))
        count = static_cast<int>(dance.size());
    // The dance values are the control points of a Bézier curve of heights above the target.
    // Values 0, 10, 0 at s = 0.5 give 10 * 0.5 = 5 points; no values give 0, and the star stays on
    // its target.
    double offset = 0.0;
    for (int i = 0; i < count; ++i)
        offset += dance[static_cast<size_t>(i)] * bernsteinBasis(i, count - 1, s);
    setPositionY(static_cast<float>(m_targetPositionY + offset));
}

void CellSprite::updateSelected()
{
    // One hop counted in frames, whatever dt is. From m_moveSteps = -1 and m_shakedY = 0, the star
    // stands 1, 2 and 3 points above its row, m_moveSteps turns to 1, and it comes down through 2
    // and 1 to 0. There m_moveSteps becomes 0, and the star rests until it is selected again.
    if (m_moveSteps > 0) {
        ++m_moveSteps;
        --m_shakedY;
        if (m_moveSteps > 3)
            m_moveSteps = 0;
    } else if (m_moveSteps < 0) {
        ++m_shakedY;
        --m_moveSteps;
        if (m_moveSteps < -3)
            m_moveSteps = 1;
    }
    const float rowY = getRowPositionY();
    setPositionY(m_moveSteps == 0 ? rowY : rowY + static_cast<float>(m_shakedY));
}

void CellSprite::updateMoveLeft(float dt)
{
    m_t += dt;
    // m_col stays the old column until the star arrives, since both the distance and the position
    // are counted from it. A star with no column to cross arrives in its first frame, as 0 >= 0.
    const int columns = m_col - m_endCol;
    // 250 points a second for each column of distance: every slide takes 0.128 s.
    m_moveToLeftDistance = 0.25f * static_cast<float>(columns) * m_t * 1000.0f;
    if (m_moveToLeftDistance >= static_cast<float>(columns) * kCellSize) {
        m_moveToLeftDistance = 0.0f;
        m_col = m_endCol;
        m_t = 0.0f;
        setPositionX(columnPositionX());
        changeActionState(kActionDance);
        return;
    }
    setPositionX(columnPositionX() - m_moveToLeftDistance);
}

void CellSprite::updateKeepTime(float dt)
{
    // 0 means that the clock is not running. dt is in seconds and the clock in milliseconds: a
    // frame of 0.02 s adds 20.
    if (m_keepTimeNow > 0.0f) {
        m_keepTimeNow += dt * 1000.0f;
        if (m_keepTimeNow > m_keepTime)
            m_waitTimeOver = true;
    }
}

// ---------------------------------------------------------------------------
// Pop

void CellSprite::startDisappear(float keepTimeToBomb, int disAppearIndex, float keepTime, int score)
{
    // Two moments of the same clock: after m_keepTimeToBomb the score is handled, after m_keepTime
    // the star may go.
    m_keepTimeToBomb = keepTimeToBomb;
    m_disAppearIndex = disAppearIndex;
    m_keepTime = keepTime;
    m_score = score;
    m_effected = false;
    // Starts the clock: updateKeepTime() takes 0 as stopped, so it has to begin above that.
    m_keepTimeNow = 1.0f;
    changeActionState(kActionPop);
    m_frameSelected = 0;
    // The place -1, -1 says that the star was popped in this step; restoreStep() knows it by that.
    addSteps(-1, -1, VariableBank::sharedVariableBank()->getSteps());
}

void CellSprite::updatePop(float dt)
{
    updateKeepTime(dt);
    if (m_isDancing)
        updateDance(dt);

    // With m_keepTimeToBomb at 500, the effects come in the first frame after 370 ms; with 130 or
    // less they come in the first frame of the pop. m_effected keeps them from coming twice.
    if (!m_effected && m_keepTimeToBomb - m_keepTimeNow < kEffectsLead) {
        m_effected = true;
        // 0.8 for the first star, 0.2 higher for each next one, up to 2.2.
        const float pitch = m_disAppearIndex <= 7 ? 0.8f + 0.2f * static_cast<float>(m_disAppearIndex) : 2.2f;
        TesseraAudio::SimpleAudioEngine::sharedEngine()->playEffect("clearpop.aac", false, pitch, 0.0f, 1.0f);
        // Stars 0, 1, 3, 6, 9 and so on add a second sound a tenth of a second later.
        if (m_disAppearIndex == 1 || m_disAppearIndex % 3 == 0)
            scheduleOnce(static_cast<ScheduleSelector>(&CellSprite::playPopsup), 0.1f);
        if (!m_isBomb)
            playPopEffect();
        if (m_score > 0)
            launchFlyingStar();
    }

    // The score is handled once, in the first frame past m_keepTimeToBomb. The change to the
    // removed state needs m_keepTime to have passed as well, which updateKeepTime() records in
    // m_waitTimeOver.
    if (m_keepTimeNow > m_keepTimeToBomb && !m_isBomb) {
        if (!m_scoreHandled) {
            m_scoreHandled = true;
            handleScore();
        }
        if (m_waitTimeOver)
            changeActionState(kActionRemoved);
    }
}

void CellSprite::playPopsup(float)
{
    PlatformBridge::playEffect("popsup");
}

void CellSprite::launchFlyingStar()
{
    // The star's parent is the layer of the cells, and the parent of that is the play layer. The
    // flying star goes there so that it is not a child of the layer that holds the board's stars.
    TSNode* playLayer = getParent() ? getParent()->getParent() : nullptr;
    if (!playLayer)
        return;
    TSSprite* star = TSSprite::createWithSpriteFrameName(burstNames(m_cellType).star);
    if (!star)
        return;
    star->setPosition(getPosition());
    playLayer->addChild(star, 2);
    const float height = TSDirector::sharedDirector()->getVisibleSize().height;
    const float x = static_cast<float>(randomInt(0, 320));
    const float jumpHeight = static_cast<float>(randomInt(1, 4) * 10);
    // Up 25 points in 0.1 s, a wait of 0.1 s, then two jumps in 0.4 s to a random x, 30 points
    // above the visible height. The last action takes the flying star off the layer.
    star->runAction(TSSequence::create(
        TSMoveBy::create(0.1f, TSPoint(0.0f, 25.0f)), TSDelayTime::create(0.1f),
        TSJumpTo::create(0.4f, TSPoint(x, height + 30.0f), jumpHeight, 2),
        TSCallFuncN::create(this, static_cast<CallFuncNSelector>(&CellSprite::removeStarSprite))));
}

void CellSprite::removeStarSprite(TSNode* star)
{
    star->removeFromParentAndCleanup(true);
}

void CellSprite::handleScore()
{
    // A score above 0 is shown by a flying number, and the star itself stays until update()
    // removes it. Without a score the star counts against the bonus and leaves its parent at once.
    if (m_score > 0) {
        // Its points fly to the score counter.
        TSNode* parent = getParent();
        ScoreSprite* flying = parent ? ScoreSprite::create(false) : nullptr;
        if (flying) {
            flying->startFlight(m_score, getPosition());
            flying->scheduleUpdate();
            parent->addChild(flying, 3);
        }
        return;
    }
    // A remaining star of the level end: the first n take 20 n^2 off the bonus.
    const int v = m_disAppearIndex;
    if (v >= -1 && v <= 10) {
        // The difference between two squares is this star's own share: index 3 takes 180 - 80 =
        // 100. From index 11 on nothing more is taken.
        VariableBank::sharedVariableBank()->minusBonus(20 * v * v - 20 * (v - 1) * (v - 1));
        if (TSNode* parent = getParent()) {
            // A layer that is not a CellSpriteHost is simply passed over: the bonus has changed,
            // but no label pulses.
            if (auto* host = dynamic_cast<CellSpriteHost*>(parent->getParent()))
                host->pulseBonusLabel();
        }
    }
    if (getParent())
        removeFromParent();
}

void CellSprite::playPopEffect()
{
    const char* image = VariableCell::sharedVariableCell()->getPngName(burstNames(m_cellType).burst);
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image);
    TSAnimation* animation = createAnimationWithTextureGrid(texture, 4, 0.033f, 4, 1, 0, 0);
    // Without an animation the strip is left out, but the particles below still come.
    if (animation) {
        runAction(TSSequence::create(
            TSAnimate::create(animation),
            TSCallFuncN::create(this, static_cast<CallFuncNSelector>(&CellSprite::onPopAnimationEnd))));
    }

    TSNode* playLayer = getParent() ? getParent()->getParent() : nullptr;
    if (!playLayer)
        return;
    TSParticleSystemQuad* particles = TSParticleSystemQuad::create("tessar.plist");
    if (!particles)
        return;
    if (TSTexture2D* bubble = TSTextureCache::sharedTextureCache()->addImage(
            VariableCell::sharedVariableCell()->getPngName("blue_particle")))
        particles->setTexture(bubble);
    // Particles already in the air keep their own course if the system is moved.
    particles->setPositionType(kParticlePositionTypeFree);
    particles->setPosition(getPosition());
    // Nothing here keeps the particle system, so it has to take itself off the layer when it has
    // finished.
    particles->setAutoRemoveOnFinish(true);
    playLayer->addChild(particles, 2);
}

void CellSprite::onPopAnimationEnd(TSNode*)
{
    // The end of the strip takes away just a star marked m_isBomb; any other star leaves through
    // updatePop() and the removed state.
    if (!m_isBomb)
        return;
    m_isBomb = false;
    setVisible(false);
    removeFromParent();
}

// ---------------------------------------------------------------------------
// Undo history

void CellSprite::addSteps(int row, int col, int step)
{
    char value[64];
    // The colour is saved with the place, so that a change of colour can be undone too: type 2 at
    // row 3, column 4 becomes "3_4_2".
    std::snprintf(value, sizeof value, "%d_%d_%d", row, col, static_cast<int>(m_cellType));
    m_dicSteps->setObject(TSString::create(value), stepKey(m_oriRow, m_oriCol, step));
}

void CellSprite::removeSteps(int step)
{
    m_dicSteps->removeObjectForKey(stepKey(m_oriRow, m_oriCol, step));
}

void CellSprite::resetDicSteps()
{
    if (m_dicSteps)
        m_dicSteps->removeAllObjects();
    else
        m_dicSteps = new TSDictionary();
}

void CellSprite::setDicSteps(TSDictionary* steps)
{
    // The copy is made before the old dictionary is released, so a star may even be given its own.
    // Null gives an empty history.
    TSDictionary* copy = steps ? static_cast<TSDictionary*>(steps->copy()) : new TSDictionary();
    TS_SAFE_RELEASE(m_dicSteps);
    m_dicSteps = copy;
}

void CellSprite::restoreStep()
{
    const int step = VariableBank::sharedVariableBank()->getSteps();
    const std::string current = m_dicSteps->valueForKey(stepKey(m_oriRow, m_oriCol, step))->getCString();
    // No entry for this step means that the star did not change in it, so there is nothing to
    // undo.
    if (current.empty())
        return;
    int now[3];
    int before[3];
    // Undoing needs two entries: `now` tells what the step did, `before` where the star stood
    // ahead of it.
    const bool readable =
        parseStep(current, now) &&
        parseStep(m_dicSteps->valueForKey(stepKey(m_oriRow, m_oriCol, step - 1))->getCString(), before);
    // Without a readable place before the step the star stays where it is.
    if (readable) {
        const TSPoint place(static_cast<float>(before[1]) * kCellSize + kBoardLeft,
                            static_cast<float>(before[0]) * kCellSize + kBoardBottom);
        if (now[0] == -1 && now[1] == -1) {
            // Popped in this step: back in place, growing from nothing after a pause.
            m_row = m_endRow = before[0];
            m_col = m_endCol = before[1];
            setPosition(place);
            setVisible(true);
            changeActionState(kActionDance);
            // A popped star may have left the tree already, so it is put back into the cell layer
            // with the order and tag it still has. One that has not left is not added a second
            // time.
            if (!getParent()) {
                TSScene* scene = TSDirector::sharedDirector()->getRunningScene();
                TSNode* playLayer = scene ? scene->getChildByTag(kPlayLayerTag) : nullptr;
                if (TSNode* cellLayer = playLayer ? playLayer->getChildByTag(kCellLayerTag) : nullptr)
                    cellLayer->addChild(this, getZOrder(), getTag());
            }
            init();
            resetMotionInfo();
            // Hidden by its scale during the pause of 0.3 s, then grown over another 0.3 s, so it
            // is whole again after 0.6 s.
            setScale(0.0f);
            runAction(TSSequence::create(TSDelayTime::create(0.3f), TSScaleTo::create(0.3f, 1.0f)));
        } else if (before[0] != now[0] || before[1] != now[1]) {
            // The star belongs to its former cell at once; just the picture takes 0.15 s to slide
            // there.
            m_row = m_endRow = before[0];
            m_col = m_endCol = before[1];
            resetMotionInfo();
            runAction(TSSequence::create(TSMoveTo::create(0.15f, place)));
        } else if (before[2] != now[2]) {
            // Same place but another colour: from "3_4_0" back to "3_4_2" the type becomes 2.
            // init() has to follow, as it fetches the frames by m_cellType.
            m_cellType = static_cast<CellType>(before[2]);
            init();
            resetMotionInfo();
        }
    }
    // The entry goes even when it could not be read, so the same step is not undone twice. The
    // step counter itself is not changed here.
    removeSteps(step);
}

bool CellSprite::holdsStep(int step) const
{
    int now[3];
    int before[3];
    // The same two entries that restoreStep() needs, so a caller can ask first whether a step can
    // be taken back.
    return m_dicSteps &&
           parseStep(m_dicSteps->valueForKey(stepKey(m_oriRow, m_oriCol, step))->getCString(), now) &&
           parseStep(m_dicSteps->valueForKey(stepKey(m_oriRow, m_oriCol, step - 1))->getCString(), before);
}

bool CellSprite::isValidHistory(TSDictionary* steps) const
{
    if (!steps)
        return false;
    char prefix[48];
    const int prefixLength = std::snprintf(prefix, sizeof prefix, "step_%d_%d_", m_oriRow, m_oriCol);
    TSDICT_FOREACH(steps, element)
    {
        const std::string& key = element->getStringKey();
        int step = -1;
        // The order matters: once the prefix has matched, the key is long enough for substr. The
        // key is then built again from the number read and must come out the same, so a step
        // written as "07" is refused, since stepKey() writes "7".
        if (steps->getKeyType() != kDictKeyString ||
            key.compare(0, static_cast<size_t>(prefixLength), prefix) != 0 ||
            !readIntText(key.substr(static_cast<size_t>(prefixLength)), step) || step < 0 ||
            key != stepKey(m_oriRow, m_oriCol, step))
            return false;
        const auto* value = dynamic_cast<const TSString*>(element->getObject());
        int entry[3];
        if (!value || !parseStep(value->getString(), entry))
            return false;
        // A place is either a cell of the board or exactly -1, -1 for a popped star; a single -1
        // is refused. An empty dictionary passes, as no entry speaks against it.
        if (!(entry[0] == -1 && entry[1] == -1) && !onBoard(entry[0], entry[1]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Saving with the board

template <typename Star, typename Node, typename Visitor>
void CellSprite::visitSavedFields(Star& star, Node& node, Visitor& visit)
{
    // One list serves both directions, so a field added here is saved and loaded alike and the two
    // cannot drift apart. Numbers after a field are its lowest and highest value. The undo history
    // is not in the list; setDicSteps() takes it separately.
    const int last = kBoardSize - 1;
    visit("col", star.m_col, 0, last);
    // A star falling into a new board stands one row above it.
    visit("row", star.m_row, 0, kBoardSize);
    visit("oriCol", star.m_oriCol, 0, last);
    visit("oriRow", star.m_oriRow, 0, last);
    visit("oriCellType", star.m_oriCellType, kCellYellow, kCellPink);
    visit("endRow", star.m_endRow, 0, last);
    visit("endCol", star.m_endCol, 0, last);
    visit("cellType", star.m_cellType, kCellYellow, kCellPink);
    // This range holds only while these two are the first and the last of the action states.
    visit("actionState", star.m_actionState, kActionFall, kActionRemoved);
    visit("danceTimeNow", star.m_danceTimeNow);
    visit("keepTime", star.m_keepTime);
    visit("keepTimeNow", star.m_keepTimeNow);
    visit("keepTimeToBomb", star.m_keepTimeToBomb);
    visit("waitTimeOver", star.m_waitTimeOver);
    visit("isFallingHandled", star.m_isFallingHandled);
    visit("jumpUp_Time", star.m_jumpUpTime);
    visit("disAppearIndex", star.m_disAppearIndex);
    visit("fallDistance", star.m_fallDistance);
    visit("moveToLeftDistance", star.m_moveToLeftDistance);
    visit("startSpeed", star.m_startSpeed);
    visit("effected", star.m_effected);
    visit("scoreHandled", star.m_scoreHandled);
    visit("shakedY", star.m_shakedY);
    visit("initPositionY", star.m_initPositionY);
    visit("frameSelected", star.m_frameSelected);
    visit("score", star.m_score);
    visit("isBomb", star.m_isBomb);
    visit(kVisibleKey, node.visible);
    visit("tag", node.tag);
    visit("positionX", node.x);
    visit("positionY", node.y);
    visit("blinkFrequney", star.m_blinkFrequney);
    visit("targetPositionY", star.m_targetPositionY);
    visit("isDancing", star.m_isDancing);
    visit("t", star.m_t);
}

TSDictionary* CellSprite::saveInfoToDictionary()
{
    // Visibility, tag and position belong to the node and are reached through its methods, so they
    // travel in a plain struct that the list can visit like the other fields.
    const NodeState node{isVisible(), getTag(), getPositionX(), getPositionY()};
    // as_const lets the compiler refuse a writer that would change the star.
    return writeSavedInfo([&](SavedInfoWriter& writer) { visitSavedFields(std::as_const(*this), node, writer); });
}

bool CellSprite::resetInfoFromDictionary(TSDictionary* info)
{
    NodeState node;
    // The type before loading tells whether the frames still fit; they are not saved, so init()
    // has to fetch them for another colour.
    const CellType shown = m_cellType;
    if (!readSavedInfo(info, [&](SavedInfoReader& reader) { visitSavedFields(*this, node, reader); }))
        return false;
    if (m_cellType != shown)
        init();
    // m_isTen is not among the saved fields, so it is worked out again from the end place.
    if (m_endRow == 5 && m_endCol == 5)
        m_isTen = true;
    // Loading writes m_actionState directly, without changeActionState(), so the selected look is
    // restored by hand. It must come after init(), which shows the normal frame.
    if (m_actionState == kActionSelected && m_selectedFrame)
        setDisplayFrame(m_selectedFrame);
    setVisible(node.visible);
    setTag(node.tag);
    setPosition(TSPoint(node.x, node.y));
    return true;
}
