#ifndef TESSERA_GUI_UIIMAGEVIEW_H
#define TESSERA_GUI_UIIMAGEVIEW_H

#include <string>

#include "gui/UISingleRendererWidget.h"

namespace tessera {
namespace ui {

/**
 * One image from a file or a sprite frame: as large as the image while it
 * ignores its size, scaled to the widget's size otherwise, or, in nine-slice
 * mode, stretched to it with its corners kept. Takes no touches unless told.
 */
class ImageView : public SingleRendererWidget {
public:
    ImageView();
    ~ImageView() override;

    /** A new image view without an image, autoreleased; null when init fails. */
    static ImageView* create();

    /** Shows the image file or sprite frame `fileName`; a null or empty name changes nothing. */
    void loadTexture(const char* fileName, TextureResType kind = kTextureResLocal);
    /** Switches between a plain and a nine-slice image, keeping the image shown. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** The centre slice of the nine-slice image (used in nine-slice mode). */
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return m_capInsets; }

    /** The image's size. */
    const TSSize& getContentSize() override;
    /** Ignored (for true) in nine-slice mode. */
    void setIgnoreSize(bool ignore) override;
    std::string getClassName() override;

protected:
    void initRenderer() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Scales or stretches the image to the widget's size. */
    void adaptRenderer() override;

    bool m_scale9Enabled;
    bool m_prevIgnoreSize;
    Rect m_capInsets;
    std::string m_textureFile;
    TextureResType m_imageKind;
    TSSize m_imageTextureSize;

private:
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
