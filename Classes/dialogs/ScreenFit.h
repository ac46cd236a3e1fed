#ifndef TESSERA_GAME_SCREENFIT_H
#define TESSERA_GAME_SCREENFIT_H

#include <initializer_list>

namespace tessera {
class TSLayer;
class TSNode;
class TSScene;
} // namespace tessera

/**
 * A layer of a scene (the main menu, the play layer, a dialog) that lays
 * itself out again when the window changes size. The game lays its design
 * out 320 points wide by either of its policies, so a new window changes
 * only the height of the visible area: laying out again moves each node
 * the layer placed by a share of the rise of the top edge, all of it for
 * what hangs from the top, half of it for what stands around the middle,
 * none for what stands on the bottom. Moves under way go on from where the
 * node is moved to (the engine's moves add up), and a layer keeps the
 * height it was laid out for, so that one whose scene was not running when
 * the window changed is laid out when its scene enters (createScene).
 * Main thread only.
 */
class ScreenFit {
public:
    virtual ~ScreenFit() = default;
    ScreenFit(const ScreenFit&) = delete;
    ScreenFit& operator=(const ScreenFit&) = delete;

    /** A new scene, autoreleased, whose layers are fitted to the visible area whenever it enters. */
    static tessera::TSScene* createScene();
    /** The scene takes the visible area's size, and each of its layers that is a ScreenFit is fitted. */
    static void fitScene(tessera::TSNode* scene);

    /** Lays the layer out again when the visible area's top edge is not where it was when it was laid out. */
    void fitToVisibleArea();

    /**
     * Moves `node` up by `dy` points: a layer (a menu, a touch group) by its
     * children, as it stays at the origin; any other node itself. Null: nothing.
     */
    static void raise(tessera::TSNode* node, float dy);
    /**
     * A dialog laid out around the middle of the visible area: its colour
     * covers the visible area, and its children rise by half of `rise`,
     * those in `fromTop` by all of it and those in `fixed` not at all.
     */
    static void fitDialog(tessera::TSLayer* dialog, float rise,
                          std::initializer_list<tessera::TSNode*> fromTop = {},
                          std::initializer_list<tessera::TSNode*> fixed = {});

protected:
    /** Laid out for the visible area of now. */
    ScreenFit();
    /**
     * The visible area's top edge rose by `rise` points (below 0: it came
     * down) since the layer was laid out. By default the layer is a dialog
     * laid out around the middle (fitDialog).
     */
    virtual void relayout(float rise);

private:
    float m_laidOutTop;
};

#endif
