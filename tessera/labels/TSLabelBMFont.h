#ifndef TESSERA_LABELS_TSLABELBMFONT_H
#define TESSERA_LABELS_TSLABELBMFONT_H

#include <string>
#include <vector>

#include "labels/TSLabelProtocol.h"
#include "sprites/TSSpriteBatchNode.h"

namespace tessera {

class TSBMFontConfiguration;
class TSSprite;

/** A wrap width that means: no wrapping. */
constexpr float kLabelAutomaticWidth = -1.0f;

/**
 * Text in a bitmap font: a sprite batch node over the font's page image in
 * which every character of the text is one child sprite showing its glyph,
 * all drawn with one call. The character at index i of the laid-out text
 * (line feeds included) has the sprite of tag and z order i; sprites are
 * made once per index and reused, and those the current text does not use
 * are hidden.
 *
 * Characters are placed with the font's advances, offsets and kerning and
 * its line height; line feeds start a new line, line 0 at the top. With a
 * wrap width above 0 the text is broken between words (or, when asked,
 * anywhere) so that lines fit that width; a word or character that is alone
 * on its line stays there even when wider. Centre and right alignment shift
 * each line within the widest one. Characters the font lacks take no room
 * and have no sprite. Every change of text, width, alignment, break mode,
 * scale or anchor point lays the text out again at once.
 *
 * Colour and opacity are the label's own and are pushed down to the
 * character sprites; the label never reports itself as cascading.
 */
class TSLabelBMFont : public TSSpriteBatchNode, public TSLabelProtocol, public TSRGBAProtocol {
public:
    /** A label without a font (give it one with initWithString). */
    static TSLabelBMFont* create();
    /** Null when the descriptor or its page image cannot be loaded. */
    static TSLabelBMFont* create(const char* str, const char* fntFile, float width = kLabelAutomaticWidth,
                                 TextHAlignment alignment = kTextHAlignmentLeft, TSPoint imageOffset = PointZero);
    /** Empties the cache of parsed descriptors. */
    static void purgeCachedData();

    TSLabelBMFont();
    ~TSLabelBMFont() override;

    bool init() override;
    /**
     * Takes the font of `fntFile` (none: an empty texture) and shows `str`.
     * False, with the label as it was, when the descriptor or its page image
     * cannot be loaded. A second init drops the sprites of the first.
     */
    bool initWithString(const char* str, const char* fntFile, float width = kLabelAutomaticWidth,
                        TextHAlignment alignment = kTextHAlignmentLeft, TSPoint imageOffset = PointZero);

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using TSNode::setScale;
    void setAnchorPoint(const TSPoint& anchorPoint) override;

    /** Shows UTF-8 text (null counts as ""). */
    void setString(const char* newString) override;
    /** With `needUpdateLabel` the text becomes the caller's text and is wrapped and aligned. */
    virtual void setString(const char* newString, bool needUpdateLabel);
    /** The caller's UTF-8 text. */
    const char* getString() override;
    virtual void setCString(const char* label);
    /** Lays out, wraps and aligns the caller's text. */
    virtual void updateLabel();
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    bool isOpacityModifyRGB() override;
    void setOpacityModifyRGB(bool modify) override;
    unsigned char getOpacity() override;
    unsigned char getDisplayedOpacity() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    /** Always false: a child never takes the label's opacity by asking it. */
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool enabled) override;
    const tsColorRGB8& getColor() override;
    const tsColorRGB8& getDisplayedColor() override;
    void setColor(const tsColorRGB8& color) override;
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    /** Always false: a child never takes the label's colour by asking it. */
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool enabled) override;

    /**
     * 16-bit text (0-terminated; null counts as empty). With `needUpdateLabel`
     * it becomes the caller's text and is laid out, wrapped and aligned;
     * without, it is laid out as it stands.
     */
    virtual void setString(const unsigned short* newString, bool needUpdateLabel);

    /** Pixels added to the advance between two characters. */
    int kerningAmount(unsigned short first, unsigned short second);

    TSBMFontConfiguration* getConfiguration() const { return m_configuration; }
    const std::string& getFntFile() const { return m_fntFile; }
    TextHAlignment getAlignment() const { return m_alignment; }
    float getWidth() const { return m_width; }
    bool isLineBreakWithoutSpace() const { return m_lineBreakWithoutSpace; }
    const TSPoint& getImageOffset() const { return m_imageOffset; }
    /** The text as laid out (after wrapping), without its terminator. */
    const std::vector<unsigned short>& getLaidOutText() const { return m_text; }

protected:
    /** Hides every sprite and lays `text` out as it stands. */
    void layoutText(std::vector<unsigned short> text);
    /** Places the sprites of the laid-out text and sets the content size. */
    void layoutCharacters();
    /** The text broken into lines that fit the wrap width. */
    std::vector<unsigned short> wrappedText();
    void alignLines();
    /** The sprite of a text index, when there is a visible one. */
    TSSprite* characterSprite(unsigned int index);

    std::vector<unsigned short> m_text;
    std::string m_fntFile;
    std::vector<unsigned short> m_initialText;
    std::string m_initialTextUTF8;
    TextHAlignment m_alignment;
    float m_width;
    TSBMFontConfiguration* m_configuration;
    bool m_lineBreakWithoutSpace;
    TSPoint m_imageOffset;
    unsigned char m_displayedOpacity;
    unsigned char m_realOpacity;
    tsColorRGB8 m_displayedColor;
    tsColorRGB8 m_realColor;
    bool m_cascadeColorEnabled;
    bool m_cascadeOpacityEnabled;
    bool m_isOpacityModifyRGB;

private:
    TSLabelBMFont(const TSLabelBMFont&) = delete;
    TSLabelBMFont& operator=(const TSLabelBMFont&) = delete;
};

} // namespace tessera

#endif
