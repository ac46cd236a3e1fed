#ifndef TESSERA_GUI_UICHECKBOX_H
#define TESSERA_GUI_UICHECKBOX_H

#include <string>

#include "gui/UIEventListener.h"
#include "gui/UIWidget.h"

namespace tessera {

class TSSprite;

namespace ui {

enum CheckBoxEventType {
    kCheckBoxEventSelected = 0,
    kCheckBoxEventUnselected = 1,
};

/** A check box's listener: `static_cast<SEL_CheckBoxEvent>(&Screen::onCheck)`, called with (box, type). */
typedef void (TSObject::*SEL_CheckBoxEvent)(TSObject* sender, CheckBoxEventType type);

/**
 * A two-state toggle: a box, with a cross over it while selected, and
 * images of its own for the box pressed and for the box and the cross
 * disabled. Every tap that ends on it flips the state and tells the
 * listener. Takes touches from birth and starts unselected.
 */
class CheckBox : public Widget {
public:
    CheckBox();
    ~CheckBox() override;

    /** A new check box without images, autoreleased; null when init fails. */
    static CheckBox* create();

    bool init() override;
    /** Also gives the anchor to the five images. */
    void setAnchorPoint(const TSPoint& anchorPoint) override;
    /** The box image's size. */
    const TSSize& getContentSize() override;
    /** A release on the box toggles it; a release elsewhere does nothing. */
    void onTouchEnded(TSTouch* touch, TSEvent* event) override;
    /** The box image. */
    TSNode* getRendererNode() override;
    std::string getClassName() override;

    /** The five images, each an image file or a sprite frame by `kind`. */
    void loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                      const char* backGroundDisabled, const char* frontCrossDisabled,
                      TextureResType kind = kTextureResLocal);
    // One image each; a null or empty name changes nothing.
    void loadTextureBackGround(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTextureBackGroundSelected(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTextureFrontCross(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTextureBackGroundDisabled(const char* fileName, TextureResType kind = kTextureResLocal);
    void loadTextureFrontCrossDisabled(const char* fileName, TextureResType kind = kTextureResLocal);

    /** Shows the cross exactly when selected; tells no listener. */
    void setSelectedState(bool selected);
    bool getSelectedState() const { return m_selected; }

    /** The listener (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_CheckBoxEvent selector);

protected:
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

    void sendSelectedEvent();
    void sendUnselectedEvent();

    /** The five images, in drawing order. */
    enum Image {
        kImageBox = 0,
        kImageBoxPressed,
        kImageCross,
        kImageBoxDisabled,
        kImageCrossDisabled,
        kImageCount,
    };

    /** Loads one of the five images and fits it to the widget's size. */
    void loadImage(Image image, const char* fileName, TextureResType kind);
    /** Scales one image to the widget's size (scale 1 while the size is ignored). */
    void fitImage(Image image);

    TSSprite* m_images[kImageCount];
    bool m_selected;
    EventListener<SEL_CheckBoxEvent> m_eventListener;
    TextureResType m_imageKinds[kImageCount];
    std::string m_imageFiles[kImageCount];

private:
    CheckBox(const CheckBox&) = delete;
    CheckBox& operator=(const CheckBox&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
