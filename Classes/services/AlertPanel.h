#ifndef TESSERA_STARS_COMMON_ALERTPANEL_H
#define TESSERA_STARS_COMMON_ALERTPANEL_H

#include <vector>

#include "core/TSGeometry.h"
#include "scene/TSNode.h"

namespace tessera {
class TSDrawNode;
class TSLabelTTF;
} // namespace tessera

class AlertView;

/**
 * An alert as the phone draws it over the game: the screen dimmed, a
 * rounded light panel centred on it with the title, the message wrapped to
 * the panel's width and the buttons along its bottom (two side by side, the
 * cancel button on the left; one, or three and more, one above the other,
 * the cancel button last), their titles in the platform's blue and a
 * pressed button shaded. The texts are drawn in a system font found through
 * fontconfig, whose fallbacks hold the glyphs of Chinese and Japanese; a
 * text too tall for the screen is drawn smaller.
 *
 * The panel is a node drawn on its own (PlatformOverlay visits it after
 * the scene), in design points on the director's visible area, which it is
 * laid out on when made and again on layOut (the window changed size).
 * Each layout is journaled:
 *
 *     alert<TAB>panel<TAB>id=<alert><TAB>box=<left>,<bottom>,<right>,<top><TAB>buttons=<index>@<x>,<y>;...
 *
 * the panel's box and each button's centre in design points, y up (the
 * centres rounded, as the script's tap takes them), the buttons by their
 * index in the alert. A finger that comes down on a button and lifts on
 * it chooses that button; elsewhere nothing happens. Main thread only.
 */
class AlertPanel : public tessera::TSNode {
public:
    /** The panel of `alert`, laid out and journaled; autoreleased; null when it cannot be made. */
    static AlertPanel* create(const AlertView& alert);
    ~AlertPanel() override;

    /** Lays the panel out on the director's visible area as it is now, and journals it. */
    void layOut();

    unsigned getAlertId() const { return m_alertId; }
    /** The panel in design points. */
    const tessera::Rect& getBox() const { return m_box; }
    /** The button under a point in design points, -1 for none. */
    int buttonAt(const tessera::TSPoint& point) const;
    /** The button shown pressed, -1 for none. */
    int getPressedButton() const { return m_pressed; }

    /** A finger comes down at a point in design points; only the first finger down counts. */
    void touchBegan(int touchId, const tessera::TSPoint& point);
    void touchMoved(int touchId, const tessera::TSPoint& point);
    /** The finger lifts: the button it chose (pressed and lifted on), -1 for none. */
    int touchEnded(int touchId, const tessera::TSPoint& point);
    void touchCancelled(int touchId);

private:
    AlertPanel() = default;
    bool initWithAlert(const AlertView& alert);
    /** Shows `button` pressed (-1: none). */
    void press(int button);
    void journalLayout() const;

    unsigned m_alertId = 0;
    int m_cancelIndex = -1;
    tessera::TSDrawNode* m_shapes = nullptr;
    tessera::TSDrawNode* m_shade = nullptr;
    tessera::TSLabelTTF* m_title = nullptr;
    tessera::TSLabelTTF* m_message = nullptr;
    /** The buttons' titles, by index in the alert. */
    std::vector<tessera::TSLabelTTF*> m_buttonTitles;
    /** The buttons' boxes in design points, by index in the alert. */
    std::vector<tessera::Rect> m_buttonBoxes;
    tessera::Rect m_box;
    int m_pressed = -1;
    /** The finger that came down on the panel; -1 while none is down. */
    int m_touchId = -1;
    int m_touchButton = -1;
};

#endif
