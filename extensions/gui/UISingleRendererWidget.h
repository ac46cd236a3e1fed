#ifndef TESSERA_GUI_UISINGLERENDERERWIDGET_H
#define TESSERA_GUI_UISINGLERENDERERWIDGET_H

#include "gui/UIWidget.h"

namespace tessera {
namespace ui {

/**
 * The base of the widgets that one renderer node shows (an image or a
 * label): the node takes the widget's anchor point, colour and opacity, is
 * the widget's renderer node, and is fitted to the widget's size whenever
 * that changes.
 */
class SingleRendererWidget : public Widget {
public:
    ~SingleRendererWidget() override;

    void setAnchorPoint(const TSPoint& anchorPoint) override;
    /** The renderer's size at scale 1. */
    const TSSize& getContentSize() override;
    TSNode* getRendererNode() override;

protected:
    SingleRendererWidget();

    void onSizeChanged() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;

    /**
     * Fits the renderer to the widget's size. Here, for a label: while the
     * widget ignores its size it takes the renderer's, otherwise the
     * renderer is scaled to the widget's size.
     */
    virtual void adaptRenderer();
    /** Replaces the renderer (removing the old one with cleanup), at z order -1. */
    void setRenderer(TSNode* renderer);

    TSNode* m_renderer;

private:
    SingleRendererWidget(const SingleRendererWidget&) = delete;
    SingleRendererWidget& operator=(const SingleRendererWidget&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
