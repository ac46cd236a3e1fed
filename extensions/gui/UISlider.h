#ifndef TESSERA_GUI_UISLIDER_H
#define TESSERA_GUI_UISLIDER_H

#include <string>

#include "core/TSGeometry.h"
#include "gui/UIEventListener.h"
#include "gui/UIWidget.h"

namespace tessera {

class TSSprite;

namespace ui {

enum SliderEventType {
    kSliderEventPercentChanged = 0,
};

/** A slider's listener: `static_cast<SEL_SliderEvent>(&Screen::onSlide)`, called with (slider, type). */
typedef void (TSObject::*SEL_SliderEvent)(TSObject* sender, SliderEventType type);

/**
 * A horizontal slider: a bar, a progress bar over it from its left end up
 * to the percent, and a ball (normal, pressed and disabled images) at the
 * percent's place. A touch on it and every move of that touch set the
 * percent from the finger's x position (0 at the bar's left end, 100 at
 * its right end) and tell the listener. Bar and progress bar may be
 * nine-slice images. Takes touches from birth.
 */
class Slider : public Widget {
public:
    Slider();
    ~Slider() override;

    /** A new slider without images, at 0 percent, autoreleased; null when init fails. */
    static Slider* create();

    bool init() override;
    /** The bar image's size. */
    const TSSize& getContentSize() override;
    /** Sets the percent from the touch and tells the listener. */
    bool onTouchBegan(TSTouch* touch, TSEvent* event) override;
    /** Sets the percent from the touch and tells the listener (the touch listener is not told of moves). */
    void onTouchMoved(TSTouch* touch, TSEvent* event) override;
    /** Ignored (for true) in nine-slice mode. */
    void setIgnoreSize(bool ignore) override;
    /** The bar image. */
    TSNode* getRendererNode() override;
    std::string getClassName() override;

    // Images, each an image file or a sprite frame by `kind`; a null or empty name changes nothing.
    void loadBarTexture(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadProgressBarTexture(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadBallTextures(const char* normal, const char* pressed, const char* disabled,
                          TextureResType kind = kTextureResLocal);
    void loadBallTextureNormal(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadBallTexturePressed(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadBallTextureDisabled(const char* fileName, TextureResType kind = kTextureResLocal);

    /** Switches bar and progress bar between plain and nine-slice images; the ball stays. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** The centre slice of the nine-slice bar (used in nine-slice mode). */
    void setCapInsetsBarRenderer(const Rect& capInsets);
    /** The centre slice of the nine-slice progress bar (used in nine-slice mode). */
    void setCapInsetsProgressBarRenderer(const Rect& capInsets);

    /** Clamped to 0..100; moves the ball and the progress bar's end; tells no listener. */
    void setPercent(int percent);
    int getPercent() const { return m_percent; }

    /** The listener (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_SliderEvent selector);

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateNormal() override;
    void onPressStatePressed() override;
    void onPressStateDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Fits the bar to the widget's size and sets the percent again. */
    void adaptBarRenderer();
    /** Fits the progress bar to the bar and sets the percent again. */
    void adaptProgressBarRenderer();
    /** The percent of the bar at x (the widget's node space); 0 while the bar has no length. */
    float percentFromBallPosition(float x) const;
    /** Sets the percent at x (the widget's node space), cut towards zero to a whole number. */
    void setPercentAt(float x);
    void sendPercentChangedEvent();
    /** Shows one of the three ball images. */
    void showBall(TSSprite* ball);
    /** Loads one ball image (never scaled). */
    void loadBallImage(TSSprite* ball, std::string& file, TextureResType& kindField, const char* fileName,
                       TextureResType kind);

    TSNode* m_barRenderer;
    TSNode* m_progressBarRenderer;
    TSSize m_progressBarTextureSize;
    TSSprite* m_ballNormal;
    TSSprite* m_ballPressed;
    TSSprite* m_ballDisabled;
    TSNode* m_ball;
    float m_barLength;
    int m_percent;
    bool m_scale9Enabled;
    bool m_prevIgnoreSize;
    std::string m_barFile;
    std::string m_progressBarFile;
    std::string m_ballNormalFile;
    std::string m_ballPressedFile;
    std::string m_ballDisabledFile;
    Rect m_barCapInsets;
    Rect m_progressBarCapInsets;
    EventListener<SEL_SliderEvent> m_eventListener;
    TextureResType m_barKind;
    TextureResType m_progressBarKind;
    TextureResType m_ballNormalKind;
    TextureResType m_ballPressedKind;
    TextureResType m_ballDisabledKind;

private:
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
