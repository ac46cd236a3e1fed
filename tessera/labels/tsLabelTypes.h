#ifndef TESSERA_LABELS_TSLABELTYPES_H
#define TESSERA_LABELS_TSLABELTYPES_H

#include <string>

#include "core/TSGeometry.h"

namespace tessera {

/** Horizontal alignment of text lines. */
enum TextHAlignment {
    kTextHAlignmentLeft = 0,
    kTextHAlignmentCenter = 1,
    kTextHAlignmentRight = 2,
};

/** Vertical alignment of text inside its box. */
enum TextVAlignment {
    kTextVAlignmentTop = 0,
    kTextVAlignmentCenter = 1,
    kTextVAlignmentBottom = 2,
};

/** A drop shadow under rendered text. */
struct tsFontShadow {
    bool enabled = false;
    /** Offset of the shadow, pixels (y up). */
    TSSize offset;
    /** Blur radius, pixels. */
    float blur = 0.0f;
    float opacity = 0.0f;
};

/** An outline around rendered text. */
struct tsFontStroke {
    bool enabled = false;
    tsColorRGB8 color{0, 0, 0};
    /** Line width, pixels. */
    float size = 0.0f;
};

/** Everything a text texture is rendered from (sizes in pixels). */
struct _tsFontDefinition {
    std::string fontName;
    int fontSize = 0;
    TextHAlignment alignment = kTextHAlignmentCenter;
    TextVAlignment vertAlignment = kTextVAlignmentTop;
    /** The text box; (0, 0) fits the box to the text. */
    TSSize dimensions;
    tsColorRGB8 fontFillColor{255, 255, 255};
    tsFontShadow shadow;
    tsFontStroke stroke;
};

} // namespace tessera

#endif
