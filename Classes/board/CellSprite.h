#ifndef TESSERA_GAME_CELLSPRITE_H
#define TESSERA_GAME_CELLSPRITE_H

#include "core/TSGeometry.h"
#include "sprites/TSSprite.h"
#include "state/GameTypes.h"

namespace tessera {
class TSDictionary;
class TSSpriteFrame;
} // namespace tessera

/** Motion state of a star; 0 and 1 (and any value outside 2 to 9) do nothing. */
enum ActionState {
    kActionNone = 0,
    kActionFall = 2,        // falls under gravity, then lands dancing
    kActionDance = 3,       // at rest; dances while isDancing is set
    kActionSelected = 4,    // member of the selection: one bounce
    kActionFastFall = 5,    // falls fast, then lands dancing
    kActionMoveLeft = 6,    // slides left to endCol
    kActionPop = 7,         // timed pop: sound, effects, score or bonus
    kActionFastFallPop = 8, // falls fast, then lands into the pop
    kActionRemoved = 9,     // waits for the go-ahead to hide and detach
};

/**
 * What a star asks of the layer that holds its cell layer (the play layer):
 * a pulse of the bonus label when a remaining star bursts at the end of a
 * level. The star finds it as its grandparent.
 */
class CellSpriteHost {
public:
    virtual void pulseBonusLabel() = 0;

protected:
    ~CellSpriteHost() = default;
};

/** C(m, i) in integers: m (m - 1) ... (m - i + 1) / i!; 0 outside 0 <= i <= m. */
long long binomialCoefficient(int m, int i);
/** The Bernstein basis polynomial C(m, i) s^i (1 - s)^(m - i). */
double bernsteinBasis(int i, int m, double s);

/**
 * One star of the 10 by 10 board. The play scene decides what happens to
 * the board and only sets a star's target place, motion state and pop
 * parameters; the star animates itself in update, once a frame (falls,
 * slides, the landing dance, the bounce of a selected star, the timed pop
 * with its sound, burst, flying star and flying score) and finally hides and
 * detaches itself. It keeps its own undo history: per step of the level,
 * where it stood and in which colour.
 *
 * A star at column c, row r rests at (c * 32 + 16, r * 32 + 66); row 0 is
 * the bottom row. Stars are children of the cell layer, which is a child of
 * the play layer. Main thread only.
 */
class CellSprite : public tessera::TSSprite {
public:
    static constexpr float kGravity = 1866.6666f;
    static constexpr float kFastGravity = 9666.666f;
    /** Seconds of the landing dance. */
    static constexpr float kDanceTime = 0.3f;
    /** Frames longer than this (seconds) are skipped as a whole. */
    static constexpr float kMaxFrameTime = 0.1f;

    /**
     * A star of that colour showing its normal frame, at rest. kCellNone
     * gives yellow; any other value outside the five colours, or a frame
     * missing from the sprite-frame cache, gives null.
     */
    static CellSprite* create(CellType type);

    CellSprite();
    ~CellSprite() override;

    /**
     * Initialises the sprite with the normal frame of the current colour,
     * looking up the colour's normal and selected frames first (any other
     * colour keeps the frames it has). False when the frame is missing.
     */
    bool init() override;
    /** The frame step; the board configuration calls it for visible stars. */
    void update(float dt) override;

    // Properties: each only reads or stores its field.
    virtual int getOriRow() const { return m_oriRow; }
    virtual void setOriRow(int value) { m_oriRow = value; }
    virtual int getOriCol() const { return m_oriCol; }
    virtual void setOriCol(int value) { m_oriCol = value; }
    virtual CellType getOriCellType() const { return m_oriCellType; }
    virtual void setOriCellType(CellType value) { m_oriCellType = value; }
    virtual int getCol() const { return m_col; }
    virtual void setCol(int value) { m_col = value; }
    virtual int getRow() const { return m_row; }
    virtual void setRow(int value) { m_row = value; }
    virtual int getEndRow() const { return m_endRow; }
    virtual void setEndRow(int value) { m_endRow = value; }
    virtual int getEndCol() const { return m_endCol; }
    virtual void setEndCol(int value) { m_endCol = value; }
    virtual CellType getCellType() const { return m_cellType; }
    virtual void setCellType(CellType value) { m_cellType = value; }
    virtual ActionState getActionState() const { return m_actionState; }
    /** Stores the state without the effects of changeActionState. */
    virtual void setActionState(ActionState value) { m_actionState = value; }
    virtual float getDanceTimeNow() const { return m_danceTimeNow; }
    virtual void setDanceTimeNow(float value) { m_danceTimeNow = value; }
    virtual float getKeepTime() const { return m_keepTime; }
    virtual void setKeepTime(float value) { m_keepTime = value; }
    virtual float getKeepTimeNow() const { return m_keepTimeNow; }
    virtual void setKeepTimeNow(float value) { m_keepTimeNow = value; }
    virtual float getKeepTimeToBomb() const { return m_keepTimeToBomb; }
    virtual void setKeepTimeToBomb(float value) { m_keepTimeToBomb = value; }
    virtual bool getWaitTimeOver() const { return m_waitTimeOver; }
    virtual void setWaitTimeOver(bool value) { m_waitTimeOver = value; }
    virtual bool getIsFallingHandled() const { return m_isFallingHandled; }
    virtual void setIsFallingHandled(bool value) { m_isFallingHandled = value; }
    virtual int getJumpUp_Time() const { return m_jumpUpTime; }
    virtual void setJumpUp_Time(int value) { m_jumpUpTime = value; }
    virtual int getDisAppearIndex() const { return m_disAppearIndex; }
    virtual void setDisAppearIndex(int value) { m_disAppearIndex = value; }
    virtual float getFallDistance() const { return m_fallDistance; }
    virtual void setFallDistance(float value) { m_fallDistance = value; }
    virtual float getMoveToLeftDistance() const { return m_moveToLeftDistance; }
    virtual void setMoveToLeftDistance(float value) { m_moveToLeftDistance = value; }
    virtual float getT() const { return m_t; }
    virtual void setT(float value) { m_t = value; }
    virtual float getStartSpeed() const { return m_startSpeed; }
    virtual void setStartSpeed(float value) { m_startSpeed = value; }
    virtual bool getEffected() const { return m_effected; }
    virtual void setEffected(bool value) { m_effected = value; }
    virtual bool getScoreHandled() const { return m_scoreHandled; }
    virtual void setScoreHandled(bool value) { m_scoreHandled = value; }
    virtual int getShakedY() const { return m_shakedY; }
    virtual void setShakedY(int value) { m_shakedY = value; }
    virtual float getInitPositionY() const { return m_initPositionY; }
    virtual void setInitPositionY(float value) { m_initPositionY = value; }
    virtual int getMoveSteps() const { return m_moveSteps; }
    virtual void setMoveSteps(int value) { m_moveSteps = value; }
    virtual int getFrameSelected() const { return m_frameSelected; }
    virtual void setFrameSelected(int value) { m_frameSelected = value; }
    virtual int getScore() const { return m_score; }
    virtual void setScore(int value) { m_score = value; }
    virtual bool getIsBomb() const { return m_isBomb; }
    virtual void setIsBomb(bool value) { m_isBomb = value; }
    virtual bool getIsTen() const { return m_isTen; }
    virtual void setIsTen(bool value) { m_isTen = value; }

    // Further fields, not virtual.
    int getBlinkFrequney() const { return m_blinkFrequney; }
    void setBlinkFrequney(int value) { m_blinkFrequney = value; }
    float getTargetPositionY() const { return m_targetPositionY; }
    void setTargetPositionY(float value) { m_targetPositionY = value; }
    bool getIsDancing() const { return m_isDancing; }
    void setIsDancing(bool value) { m_isDancing = value; }
    tessera::TSSpriteFrame* getNormalFrame() const { return m_normalFrame; }
    tessera::TSSpriteFrame* getSelectedFrame() const { return m_selectedFrame; }

    // Looks and motion.
    /** Sets the colour (not the original one) and shows its normal frame. */
    void changeCellType(CellType type);
    /**
     * Enters a motion state; nothing when it is the current one. Leaving
     * the selected state shows the normal frame again; entering a fall (2,
     * 5 or 8) records the current y as the start and endRow's y as the
     * target.
     */
    void changeActionState(ActionState state);
    /** targetPositionY = endRow * 32 + 66. */
    void resetTargetPositionY();
    /**
     * With true: the selected frame and one bounce of up to 3 points (again
     * from the start when already selected). With false: unselects a
     * selected star.
     */
    void setSelected(bool selected);
    /** Back to rest with the normal frame, no bounce and no dance. */
    void cancelSelected();
    bool isSelected() const { return m_actionState == kActionSelected; }
    /** At rest or selected (states 3 and 4): the star can be tapped and grouped. */
    bool getIsStatic() const { return m_actionState == kActionDance || m_actionState == kActionSelected; }
    /** Popping or popped (states 7 and above). */
    bool getIsDispearing() const { return m_actionState >= kActionPop; }
    /** Visible and not waiting to be removed. */
    bool isActive();
    void resetEndColRow();
    void minusEndCol() { --m_endCol; }
    /** The content-size rectangle centred on the star, edges included. */
    bool containsTouchPoint(const tessera::TSPoint& point);
    /**
     * The start speed stored for a star dropping `distance` points into a
     * new board in `time` seconds: (distance + g time^2 / 2) / time / 10; 0
     * for a time that is not positive.
     */
    static float getFallStartSpeed(float distance, float time);
    /** row * 32 + 66. */
    float getRowPositionY() const;
    /** Clears the fall, pop and bounce fields. */
    void resetMotionInfo();

    // Pop.
    /**
     * Starts a timed pop: the effects come 130 ms before `keepTimeToBomb`
     * on the pop clock (milliseconds, starting at 1), the score or bonus at
     * it, and the star waits for removal once `keepTime` has passed. A
     * score of 0 or less is a bonus pop of the level end. Records the pop
     * in the history under the current step.
     */
    void startDisappear(float keepTimeToBomb, int disAppearIndex, float keepTime, int score);
    /** The burst: the colour's four-frame strip on the star and particles on the play layer. */
    void playPopEffect();

    // Undo history: "step_<oriRow>_<oriCol>_<step>" -> "<row>_<col>_<cellType>".
    void addSteps(int row, int col, int step);
    void removeSteps(int step);
    /** Undoes the current step for this star (pop, move or recolouring). */
    void restoreStep();
    /** Whether the history holds `step` and the place before it: a step this star can undo. */
    bool holdsStep(int step) const;
    /** Empties the history (made when missing). */
    void resetDicSteps();
    tessera::TSDictionary* getDicSteps() const { return m_dicSteps; }
    /** Replaces the history with a deep copy of `steps` (an empty one for null). */
    void setDicSteps(tessera::TSDictionary* steps);
    /**
     * Whether every entry of `steps` can be one of this star's history
     * entries: its key "step_<oriRow>_<oriCol>_<n>" with n >= 0, its value
     * "<row>_<col>_<colour>" with a place on the board (or -1_-1, a pop) and
     * one of the five colours.
     */
    bool isValidHistory(tessera::TSDictionary* steps) const;

    // Saving with the board.
    /**
     * A new autoreleased dictionary of the star's state as texts: its fields
     * (not moveSteps, isTen, the history or the looks) and the node's
     * visibility, tag and position. Integers are "%d", floats "%f" (six
     * decimals), booleans "true" or "false".
     */
    tessera::TSDictionary* saveInfoToDictionary();
    /**
     * Restores the star from what saveInfoToDictionary wrote: every value
     * goes straight into its field, without the effects of
     * changeActionState. A star headed for place (5, 5) gets isTen, as the
     * board generation gives it; a selected star shows its selected frame.
     * False, and the star is left as it was, when an entry is missing or not
     * in its form, or a place, colour or motion state lies outside the
     * board's values.
     */
    bool resetInfoFromDictionary(tessera::TSDictionary* info);

protected:
    /** One frame of the landing dance. */
    void updateDance(float dt);
    /** Advances a fast fall; returns the new y. */
    float updateFastFall(float dt);
    /** Advances the pop clock. */
    void updateKeepTime(float dt);

private:
    /** The node's values saved with the star. */
    struct NodeState {
        bool visible = true;
        int tag = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    /**
     * Calls visitor(key, field[, lowest, highest]) for every saved value of
     * `star` in the order of the file; int fields with the range a sound
     * board keeps them in.
     */
    template <typename Star, typename Node, typename Visitor>
    static void visitSavedFields(Star& star, Node& node, Visitor& visitor);

    void updateFall(float dt);
    void updateSelected();
    void updateMoveLeft(float dt);
    void updatePop(float dt);
    void landFastFall(bool intoPop);
    void launchFlyingStar();
    void handleScore();
    void playPopsup(float dt);
    void onPopAnimationEnd(tessera::TSNode* node);
    void removeStarSprite(tessera::TSNode* star);
    float columnPositionX() const;

    int m_oriRow = 0;
    int m_oriCol = 0;
    CellType m_oriCellType = kCellNone;
    int m_col = 0;
    int m_row = 0;
    int m_endRow = 0;
    int m_endCol = 0;
    CellType m_cellType = kCellNone;
    ActionState m_actionState = kActionDance;
    float m_danceTimeNow = 0.0f;
    float m_keepTime = 0.0f;    // ms
    float m_keepTimeNow = 0.0f; // ms; the pop clock runs while above 0
    float m_keepTimeToBomb = 0.0f;
    bool m_waitTimeOver = false;
    bool m_isFallingHandled = false;
    int m_jumpUpTime = 300;
    int m_disAppearIndex = -1;
    float m_fallDistance = 0.0f;
    float m_moveToLeftDistance = 0.0f;
    float m_t = 0.0f; // seconds into the current fall or slide
    float m_startSpeed = 0.0f;
    bool m_effected = false;
    bool m_scoreHandled = false;
    int m_shakedY = 0;
    float m_initPositionY = 0.0f;
    int m_moveSteps = -1;
    int m_frameSelected = 0;
    int m_score = 0;
    bool m_isBomb = false;
    bool m_isTen = false;
    tessera::TSDictionary* m_dicSteps = nullptr;
    int m_blinkFrequney = 40;
    float m_targetPositionY = 0.0f;
    bool m_isDancing = false;
    tessera::TSSpriteFrame* m_selectedFrame = nullptr; // not retained: the frame cache holds it
    tessera::TSSpriteFrame* m_normalFrame = nullptr;
};

#endif
