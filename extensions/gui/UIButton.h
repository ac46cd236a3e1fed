#ifndef TESSERA_GUI_UIBUTTON_H
#define TESSERA_GUI_UIBUTTON_H

#include <string>

#include "gui/UIWidget.h"

namespace tessera {

class TSLabelTTF;

namespace ui {

/**
 * A push button: an image for each of its normal, pressed and disabled
 * looks (plain sprites, or nine-slice sprites that stretch to the button's
 * size), a TrueType title centred over them, and optionally a short zoom
 * while pressed. The widget's touch handling, focus and bright state pick
 * the look; the touch listener hears the press and the release (ended when
 * the finger lifts on the button, canceled when off it). Takes touches from
 * birth.
 */
class Button : public Widget {
public:
    Button();
    ~Button() override;

    /** A new button, autoreleased; null when init fails. */
    static Button* create();

    bool init() override;
    /** Also gives the anchor to the images and keeps the title centred. */
    void setAnchorPoint(const TSPoint& anchorPoint) override;
    /** The normal image's size. */
    const TSSize& getContentSize() override;
    /** Ignored (for true) in nine-slice mode: a nine-slice button has an explicit size. */
    void setIgnoreSize(bool ignore) override;
    /** The image of the current look; null before any look was shown. */
    TSNode* getRendererNode() override;
    std::string getClassName() override;

    /** Switches the three images between plain and nine-slice sprites, keeping what they show. */
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }

    /** Loads the three looks from image files or sprite frames; a null or empty name leaves that look. */
    void loadTextures(const char* normal, const char* pressed, const char* disabled,
                      TextureResType kind = kTextureResLocal);
    void loadTextureNormal(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTexturePressed(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTextureDisabled(const char* fileName, TextureResType kind = kTextureResLocal);

    /** The centre slice of all three nine-slice images (used in nine-slice mode). */
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return m_looks[kNormalLook].m_capInsets; }
    const Rect& getCapInsetsPressedRenderer() const { return m_looks[kPressedLook].m_capInsets; }
    const Rect& getCapInsetsDisabledRenderer() const { return m_looks[kDisabledLook].m_capInsets; }

    /** Zoom the pressed image in (0.05 s) while pressed, and the normal one back when released. */
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return m_pressedActionEnabled; }

    void setTitleText(const std::string& text);
    const char* getTitleText();
    /** The title's own colour: the widget's colour does not tint the title. */
    void setTitleColor(const tsColorRGB8& color);
    const tsColorRGB8& getTitleColor() const { return m_titleColor; }
    void setTitleFontSize(float size);
    float getTitleFontSize();
    void setTitleFontName(const char* fontName);
    const char* getTitleFontName();
    /** The title's label, made on first use. */
    TSLabelTTF* getTitleRenderer() { return titleRenderer(); }

    TSNode* getNormalRenderer() const { return m_looks[kNormalLook].m_renderer; }
    TSNode* getPressedRenderer() const { return m_looks[kPressedLook].m_renderer; }
    TSNode* getDisabledRenderer() const { return m_looks[kDisabledLook].m_renderer; }

protected:
    enum LookIndex { kNormalLook = 0, kPressedLook = 1, kDisabledLook = 2, kLookCount = 3 };

    /** One look: its image renderer and where its image came from. */
    struct Look {
        TSNode* m_renderer = nullptr;
        std::string m_fileName;
        TextureResType m_kind = kTextureResLocal;
        Rect m_capInsets;
        /** The renderer's size after its last load. */
        TSSize m_textureSize;
        /** The scale that fits the image to the button's size. */
        TSPoint m_scale = TSPoint(1.0f, 1.0f);
        bool m_loaded = false;
    };

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateNormal() override;
    void onPressStatePressed() override;
    void onPressStateDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void loadLook(LookIndex index, const char* fileName, TextureResType kind);
    void setLookCapInsets(LookIndex index, const Rect& capInsets);
    /** Scales or stretches one look's image to the button's size. */
    void fitLook(LookIndex index);
    /** Places the title at the button's centre. */
    void placeTitle();
    /** The title's label, made (and placed among the renderers) on first use. */
    TSLabelTTF* titleRenderer();

    Look m_looks[kLookCount];
    /** Null until the title is first set or read. */
    TSLabelTTF* m_titleRenderer;
    /** The order of arrival the title's label takes among the renderers. */
    unsigned int m_titleArrivalOrder;
    bool m_prevIgnoreSize;
    bool m_scale9Enabled;
    bool m_pressedActionEnabled;
    tsColorRGB8 m_titleColor;

private:
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
