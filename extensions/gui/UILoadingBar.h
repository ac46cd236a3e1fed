#ifndef TESSERA_GUI_UILOADINGBAR_H
#define TESSERA_GUI_UILOADINGBAR_H

#include <string>

#include "core/TSGeometry.h"
#include "gui/UIWidget.h"

namespace tessera {
namespace ui {

enum LoadingBarType {
    /** Fills from the left edge. */
    kLoadingBarTypeLeft = 0,
    /** Fills from the right edge (the image is mirrored). */
    kLoadingBarTypeRight = 1,
};

/**
 * A progress bar: one image cut to a percent of its length, filling from
 * the left or from the right. A plain image is cut by narrowing its
 * texture rectangle; in nine-slice mode the image is stretched to the
 * percent of the length, its caps kept. The bar is centred on the widget's
 * position whatever the widget's anchor. Takes no touches.
 *
 * The percent is taken only once the bar has a length: an image while the
 * size is ignored, or a size.
 */
class LoadingBar : public Widget {
public:
    LoadingBar();
    ~LoadingBar() override;

    /** A new bar without an image, at 100 percent, autoreleased; null when init fails. */
    static LoadingBar* create();

    /** The image's size. */
    const TSSize& getContentSize() override;
    /** Ignored (for true) in nine-slice mode. */
    void setIgnoreSize(bool ignore) override;
    /** The bar image. */
    TSNode* getRendererNode() override;
    std::string getClassName() override;

    void setDirection(LoadingBarType direction);
    LoadingBarType getDirection() const { return m_direction; }
    /**
     * Shows the image file or sprite frame `fileName` whole (a null or empty
     * name changes nothing); the percent applies again at the next setPercent.
     */
    void loadTexture(const char* fileName, TextureResType kind = kTextureResLocal);
    /** 0 to 100; other values, and any value while the bar has no length, are ignored. */
    void setPercent(int percent);
    int getPercent() const { return m_percent; }
    /** Switches between a plain and a nine-slice image, keeping the image and the percent. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9Enabled; }
    /** The centre slice of the nine-slice image (used in nine-slice mode). */
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return m_capInsets; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Fits the bar to the widget's size and puts its filling end at the widget's edge. */
    void adaptBarRenderer();
    /** Stretches the nine-slice bar to the percent of the length. */
    void resizeScale9Bar();
    /** Anchors the bar at its filling end; a plain bar filling from the right is mirrored. */
    void anchorBarAtFillingEnd();
    /** Puts the bar's filling end at the widget's edge. */
    void placeBar();

    LoadingBarType m_direction;
    int m_percent;
    float m_totalLength;
    TSNode* m_barRenderer;
    TextureResType m_barKind;
    TSSize m_barTextureSize;
    bool m_scale9Enabled;
    bool m_prevIgnoreSize;
    Rect m_capInsets;
    std::string m_textureFile;

private:
    LoadingBar(const LoadingBar&) = delete;
    LoadingBar& operator=(const LoadingBar&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
