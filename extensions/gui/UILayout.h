#ifndef TESSERA_GUI_UILAYOUT_H
#define TESSERA_GUI_UILAYOUT_H

#include "core/TSGeometry.h"
#include "gui/UIWidget.h"

namespace tessera {

class TSDrawNode;
class TSLayerColor;
class TSLayerGradient;

namespace ui {

enum LayoutBackGroundColorType {
    kLayoutBackGroundColorNone = 0,
    kLayoutBackGroundColorSolid = 1,
    kLayoutBackGroundColorGradient = 2,
};

enum LayoutType {
    /** Children keep the positions they are given. */
    kLayoutAbsolute = 0,
    /** Top to bottom. */
    kLayoutLinearVertical = 1,
    /** Left to right. */
    kLayoutLinearHorizontal = 2,
    /** Against the layout or against named siblings. */
    kLayoutRelative = 3,
};

/**
 * The container widget (a panel): it arranges its widget children by its
 * layout type, may show a background (a solid colour or a gradient, and an
 * image that may be nine-sliced) and may clip its subtree to its own
 * rectangle. Unlike a plain widget it does not ignore its size, is anchored
 * at its lower-left corner, and its node has its size, so its children
 * stand in a space whose origin is its lower-left corner.
 *
 * Arranging is lazy: a change marks the layout dirty and the children are
 * placed when they are next sorted, at the next draw (or by doLayout).
 */
class Layout : public Widget {
public:
    Layout();
    ~Layout() override;

    /** A new layout, autoreleased; null when init fails. */
    static Layout* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    /** Gives the child the layout parameter the layout type needs, if it lacks one. */
    void addChild(TSNode* child) override;
    void addChild(TSNode* child, int zOrder) override;
    void addChild(TSNode* child, int zOrder, int tag) override;
    void removeChild(TSNode* child) override;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /** Sorts, then places the children when they must be placed again. */
    void sortAllChildren() override;
    /** Clipped to the layout's rectangle while clipping is on. */
    void visit() override;
    /** Whether the world point lies in the layout's rectangle. */
    bool hitTest(const TSPoint& point) override;
    std::string getClassName() override;

    /**
     * Clips the layout's drawing and its subtree's to its rectangle, with
     * one bit of the stencil buffer per clip nested; without a stencil
     * buffer, or with every bit used by the clips around, it draws
     * unclipped.
     */
    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() override;
    virtual void setLayoutType(LayoutType type);
    virtual LayoutType getLayoutType();
    /** Places the children by the layout type when they must be placed again. */
    virtual void doLayout();

    /** An image file (kTextureResLocal) or a sprite-frame name, centred; null or empty does nothing. */
    void setBackGroundImage(const char* fileName, TextureResType type = kTextureResLocal);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return m_backgroundSliced; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return m_backgroundCapInsets; }
    const TSSize& getBackGroundImageTextureSize() const { return m_imageSize; }
    /** The background image node (a sprite or a nine-slice sprite); null before the first image. */
    TSNode* getBackGroundImage() const { return m_backgroundImage; }
    void setBackGroundColorType(LayoutBackGroundColorType type);
    LayoutBackGroundColorType getBackGroundColorType() const { return m_backgroundColorType; }
    /** The solid colour. */
    void setBackGroundColor(const tsColorRGB8& color);
    const tsColorRGB8& getBackGroundColor() const { return m_solidColor; }
    /** The gradient's colours, start at the top with the default vector (0, -1). */
    void setBackGroundColor(const tsColorRGB8& startColor, const tsColorRGB8& endColor);
    const tsColorRGB8& getBackGroundStartColor() const { return m_gradientStart; }
    const tsColorRGB8& getBackGroundEndColor() const { return m_gradientEnd; }
    void setBackGroundColorOpacity(unsigned char opacity);
    unsigned char getBackGroundColorOpacity() const { return m_backgroundOpacity; }
    void setBackGroundColorVector(const TSPoint& vector);
    const TSPoint& getBackGroundColorVector() const { return m_gradientVector; }

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Gives a widget child the parameter the layout type needs when it has none of that type. */
    void supplyLayoutParameter(Widget* widget);
    void drawStencilRectangle();
    /** Makes the background image node, empty, behind everything. */
    void addBackGroundImageNode();
    void layoutLinearVertical();
    void layoutLinearHorizontal();
    void layoutRelative();

    bool m_clippingEnabled;
    bool m_backgroundSliced;
    TSNode* m_backgroundImage;
    std::string m_backgroundFile;
    Rect m_backgroundCapInsets;
    LayoutBackGroundColorType m_backgroundColorType;
    TextureResType m_backgroundResType;
    TSLayerColor* m_colorLayer;
    TSLayerGradient* m_gradientLayer;
    tsColorRGB8 m_solidColor;
    tsColorRGB8 m_gradientStart;
    tsColorRGB8 m_gradientEnd;
    TSPoint m_gradientVector;
    unsigned char m_backgroundOpacity;
    TSSize m_imageSize;
    LayoutType m_layoutType;
    TSDrawNode* m_stencil;
    bool m_layoutDirty;
    tsColorRGB8 m_imageColor;
    unsigned char m_imageOpacity;
};

} // namespace ui
} // namespace tessera

#endif
