#ifndef TESSERA_LABELS_TSLABELTTF_H
#define TESSERA_LABELS_TSLABELTTF_H

#include <string>

#include "labels/TSLabelProtocol.h"
#include "sprites/TSSprite.h"

namespace tessera {

class ImageTextLayout;

/**
 * Text in a system font: a sprite whose texture is the text rendered by the
 * platform's text renderer. The label's size is the text's box (the box
 * grown to the text; without a box the text's size), while the texture
 * holds only the part of it where the text paints, placed in the box by the
 * alignment: what a label costs follows its text, not its box. The texture
 * is rendered at pixel size (font size and box times the content scale
 * factor) while the label keeps its size in points. Every change of text,
 * font, size, box or alignment is laid out at once (the size follows it)
 * and rendered once, when the label is next drawn or asked for its
 * texture, however many changes came before (only when a value changes and
 * the text is not empty). A label shown (it and the nodes above it
 * visible) keeps the layout of its change for the draw of that frame,
 * which renders from it; a hidden label, or one that frame does not draw,
 * holds its size and text, not their layout, and lays the text out again
 * when it is drawn. The text is rendered in white without shadow or
 * stroke; the sprite's colour and opacity tint it.
 */
class TSLabelTTF : public TSSprite, public TSLabelProtocol {
public:
    /** An empty label ("Helvetica", 12 points, left-aligned). */
    static TSLabelTTF* create();
    /** Centred horizontally, at the top of a box fitting the text. */
    static TSLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static TSLabelTTF* create(const char* string, const char* fontName, float fontSize, const TSSize& dimensions,
                              TextHAlignment hAlignment, TextVAlignment vAlignment = kTextVAlignmentTop);

    TSLabelTTF();
    ~TSLabelTTF() override;

    bool init() override;
    /** Left-aligned, at the top of a box fitting the text. */
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const TSSize& dimensions,
                        TextHAlignment hAlignment, TextVAlignment vAlignment = kTextVAlignmentTop);

    /** Takes `label` (null counts as "") unless it equals the current text. */
    void setString(const char* label) override;
    const char* getString() override;

    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    /** The text box in points; (0, 0) fits the text. */
    TSSize getDimensions() const { return m_dimensions; }
    void setDimensions(const TSSize& dimensions);
    float getFontSize() const { return m_fontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() const { return m_fontName ? m_fontName->c_str() : ""; }
    void setFontName(const char* fontName);

    /** The texture, rendered first when a change waits for it. */
    TSTexture2D* getTexture() override;
    /** Renders a change that waits, when the label is visible, then draws. */
    void visit() override;

protected:
    /**
     * Renders the text's extent into a new texture and places it in the
     * label's box; false when no texture can be made.
     */
    bool updateTexture();
    /**
     * A change: laid out now for its size, rendered when next drawn or asked
     * for the texture, from that layout if it is kept for the frame's draw.
     */
    void textChanged();
    /** Whether the label and every node above it are visible: the frame's draw may show it. */
    bool isShown();
    /** The layout kept for the draw of this frame, made (empty) when there is none. */
    ImageTextLayout& frameLayout();
    /** Drops the layout kept for the frame's draw, if there is one. */
    void dropFrameLayout();
    /** A setter's change: taken unless the text is empty. */
    void renderIfShown();
    /** Renders the change that waits, if one does. */
    void renderPendingText();
    /** The font definition of the label, sizes in pixels when `adjustToContentScale`. */
    _tsFontDefinition buildFontDefinition(bool adjustToContentScale);

    TSSize m_dimensions;
    TextHAlignment m_hAlignment;
    TextVAlignment m_vAlignment;
    std::string* m_fontName;
    float m_fontSize;
    std::string m_string;
    bool m_shadowEnabled;
    TSSize m_shadowOffset;
    float m_shadowOpacity;
    float m_shadowBlur;
    bool m_strokeEnabled;
    tsColorRGB8 m_strokeColor;
    float m_strokeSize;
    tsColorRGB8 m_textFillColor;
    /** A change laid out and not yet rendered. */
    bool m_textPending;

private:
    class FrameLayout;
    /**
     * The layout of a change made while shown, kept for the draw of the
     * frame; the frame's autorelease pool holds it, and it is null once that
     * frame has ended.
     */
    FrameLayout* m_frameLayout;

    TSLabelTTF(const TSLabelTTF&) = delete;
    TSLabelTTF& operator=(const TSLabelTTF&) = delete;
};

} // namespace tessera

#endif
