#ifndef TESSERA_GUI_UIWIDGETIMAGE_H
#define TESSERA_GUI_UIWIDGETIMAGE_H

// What the widgets that show images and text do alike with their renderer
// nodes: make an image renderer (a plain or a nine-slice sprite), load it
// from a file or a sprite frame, fit it to the widget's size and flip it.

#include "core/TSGeometry.h"
#include "gui/UIWidget.h"

namespace tessera {
namespace ui {

/** A new empty image renderer, autoreleased: a nine-slice sprite or a plain sprite. */
TSNode* createImageRenderer(bool scale9);

/**
 * Gives the renderer (made by createImageRenderer with the same `scale9`)
 * the image `name`: an image file or a sprite frame by `kind`; a nine-slice
 * renderer then gets `capInsets`. False when nothing was loaded (an unknown
 * kind, a missing file or frame); the renderer keeps what it showed.
 */
bool loadImageRenderer(TSNode* renderer, bool scale9, const char* name, TextureResType kind,
                       const Rect& capInsets);

/** Gives a nine-slice renderer its cap insets; a plain sprite is left alone. */
void setRendererCapInsets(TSNode* renderer, bool scale9, const Rect& capInsets);

/**
 * Fits a renderer showing `natural` (its size at scale 1) to `widgetSize`:
 * ignoring the size, a plain renderer is drawn at scale 1 and a nine-slice
 * one is left as it is; otherwise a nine-slice renderer is stretched to the
 * size and a plain one scaled to it (scale 1 when `natural` is empty).
 * Returns the scale the renderer was given to fit, (1, 1) when it was not
 * scaled to fit.
 */
TSPoint fitRenderer(TSNode* renderer, bool scale9, bool ignoreSize, const TSSize& widgetSize,
                    const TSSize& natural);

/** Flips a plain sprite or label through its flip flag, a nine-slice renderer by the sign of its scale. */
void flipRendererX(TSNode* renderer, bool scale9, bool flipped);
void flipRendererY(TSNode* renderer, bool scale9, bool flipped);

/**
 * The ignore-size setting of a widget switched into or out of nine-slice
 * mode: turning on remembers it in `prevIgnoreSize` and stops ignoring the
 * size (a nine-slice image needs an explicit size); turning off restores it.
 */
void switchIgnoreSizeForScale9(Widget* widget, bool scale9, bool& prevIgnoreSize);

/**
 * The colour and opacity side of a renderer node, nullptr when it has none
 * (or for no node). The kinds the widgets make are told by their exact type,
 * which is cheap; anything else is searched for through its bases.
 */
TSRGBAProtocol* rendererRGBA(TSNode* renderer);

/** The size at scale 1 of a renderer node. */
TSSize rendererSize(TSNode* renderer);

} // namespace ui
} // namespace tessera

#endif
