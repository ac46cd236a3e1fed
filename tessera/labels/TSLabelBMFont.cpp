/*
 * Lays out a text as one sprite per glyph of a bitmap font, all children of one batch node. A new
 * text is stored unwrapped in m_initialText; updateLabel() lays it out on plain lines, measures
 * those sprites to find the line breaks, lays out the wrapped text, and finally shifts the lines
 * for alignment. Every pass ties a sprite to its character by tag, the index in m_text, and reuses
 * sprites by hiding all and showing those needed. Changes to width, alignment, scale or anchor run
 * the whole sequence again from m_initialText.
 */
#include "labels/TSLabelBMFont.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/TSArray.h"
#include "core/tsUTF8.h"
#include "director/TSDirector.h"
#include "labels/TSBMFontConfiguration.h"
#include "scene/internal/tsRGBACascade.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

namespace tessera {

namespace {

constexpr unsigned short kLineFeed = 10;
// Passed as the first code of a kerning pair when no glyph has been placed yet. A font without a
// pair for it gives 0, so the first glyph is not shifted.
constexpr unsigned short kNoPreviousChar = 65535;

/** Removes the whitespace that ends the current line of `units` (from `lineStart`), line feeds kept. */
void trimLineEnd(std::vector<unsigned short>* units, size_t lineStart)
{
    // Stops at `lineStart` and at a line feed, so text settled on earlier lines is never cut.
    while (units->size() > lineStart && units->back() != kLineFeed && tsIsUnicodeSpace(units->back())) {
        units->pop_back();
    }
}

/** Whether the current line of `units` (from `lineStart`) holds anything but whitespace. */
bool lineHasText(const std::vector<unsigned short>& units, size_t lineStart)
{
    for (size_t i = lineStart; i < units.size(); ++i) {
        if (!tsIsUnicodeSpace(units[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TSLabelBMFont* TSLabelBMFont::create()
{
    auto* label = new TSLabelBMFont();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

TSLabelBMFont* TSLabelBMFont::create(const char* str, const char* fntFile, float width, TextHAlignment alignment,
                                     TSPoint imageOffset)
{
    auto* label = new TSLabelBMFont();
    if (!label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void TSLabelBMFont::purgeCachedData()
{
    removeBMFontConfigurationCache();
}

TSLabelBMFont::TSLabelBMFont()
    : m_alignment(kTextHAlignmentCenter), m_width(kLabelAutomaticWidth), m_configuration(nullptr),
      m_lineBreakWithoutSpace(false), m_displayedOpacity(255),
      m_realOpacity(255), m_displayedColor{255, 255, 255}, m_realColor{255, 255, 255}, m_cascadeColorEnabled(true),
      m_cascadeOpacityEnabled(true), m_isOpacityModifyRGB(false)
{
}

TSLabelBMFont::~TSLabelBMFont()
{
    TS_SAFE_RELEASE(m_configuration);
}

bool TSLabelBMFont::init()
{
    // Without a descriptor the label gets an empty texture and, lacking a configuration, no
    // glyphs; setContentSize() leaves it at size zero.
    return initWithString(nullptr, nullptr, kLabelAutomaticWidth, kTextHAlignmentLeft, PointZero);
}

bool TSLabelBMFont::initWithString(const char* str, const char* fntFile, float width, TextHAlignment alignment,
                                   TSPoint imageOffset)
{
    TSTexture2D* texture = nullptr;
    if (fntFile) {
        // Descriptor and page image are both obtained before any member changes, so a failure in
        // either leaves the label as it was.
        TSBMFontConfiguration* configuration = loadBMFontConfiguration(fntFile);
        if (!configuration) {
            return false;
        }
        texture = TSTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName().c_str());
        if (!texture) {
            return false;
        }
        // The cache may return the very configuration this label already holds; retaining before
        // releasing keeps it alive.
        configuration->retain();
        TS_SAFE_RELEASE(m_configuration);
        m_configuration = configuration;
        m_fntFile = fntFile;
    } else {
        // The batch node needs a texture even when there is no font.
        texture = new TSTexture2D();
        texture->autorelease();
    }
    if (!str) {
        str = "";
    }

    // The sprites of an earlier init show glyphs of the old page: they go,
    // detached from this node, before the batch is made anew.
    if (m_children && m_children->count() > 0) {
        removeAllChildrenWithCleanup(true);
    }
    // The byte count is never below the number of UTF-16 units the text turns into: a two-byte or
    // three-byte character gives one unit, a four-byte character two.
    if (!TSSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(str)))) {
        return false;
    }

    m_width = width;
    m_alignment = alignment;
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = {255, 255, 255};
    m_cascadeOpacityEnabled = m_cascadeColorEnabled = true;
    setContentSize(SizeZero);
    m_isOpacityModifyRGB = getTexture()->hasPremultipliedAlpha();
    // Written directly, because setAnchorPoint() would call updateLabel() and lay out text before
    // the new string is in place.
    m_anchorPoint = TSPoint(0.5f, 0.5f);
    m_anchorPointInPoints = TSPoint(m_contentSize.width * 0.5f, m_contentSize.height * 0.5f);
    m_imageOffset = imageOffset;

    // Comes last: the layout reads the width, alignment, colours, opacity and image offset set
    // above.
    setString(str, true);
    return true;
}

// ---------------------------------------------------------------------------
// Text

void TSLabelBMFont::setString(const char* newString)
{
    setString(newString, true);
}

void TSLabelBMFont::setCString(const char* label)
{
    setString(label);
}

void TSLabelBMFont::setString(const char* newString, bool needUpdateLabel)
{
    if (!newString) {
        newString = "";
    }
    // True makes this the label's own text, which getString() returns and later updates start
    // from. False only lays the text out, with neither wrapping nor alignment, and leaves the
    // stored text alone.
    if (needUpdateLabel) {
        m_initialTextUTF8 = newString;
    }
    unsigned short* utf16 = tsUtf8ToUtf16(newString);
    setString(utf16, needUpdateLabel);
    // The array belongs to this method; the overload has copied its units into a vector.
    delete[] utf16;
}

const char* TSLabelBMFont::getString()
{
    return m_initialTextUTF8.c_str();
}

void TSLabelBMFont::setString(const unsigned short* newString, bool needUpdateLabel)
{
    if (!needUpdateLabel) {
        layoutText(tsUtf16VectorFromString(newString));
    } else {
        m_initialText = tsUtf16VectorFromString(newString);
        updateLabel();
    }
}

void TSLabelBMFont::layoutText(std::vector<unsigned short> text)
{
    // Hides every sprite before the layout shows the ones it uses. Afterwards a visible sprite
    // means a glyph of the current text, which wrappedText() and alignLines() rely on to ignore
    // leftovers of a longer text.
    m_text = std::move(text);
    if (m_children) {
        for (TSObject* child : *m_children) {
            static_cast<TSNode*>(child)->setVisible(false);
        }
    }
    layoutCharacters();
}

int TSLabelBMFont::kerningAmount(unsigned short first, unsigned short second)
{
    return m_configuration ? m_configuration->kerningAmount(first, second) : 0;
}

TSSprite* TSLabelBMFont::characterSprite(unsigned int index)
{
    // Sprites are added in index order: the child at the same position is
    // normally the one; otherwise look it up by tag.
    TSNode* node = nullptr;
    if (m_children && index < m_children->count()) {
        auto* candidate = static_cast<TSNode*>(m_children->objectAtIndex(index));
        // Line feeds and characters the font lacks get no sprite, so positions can fall behind
        // tags. After "a\nb" the children carry the tags 0 and 2: index 1 finds tag 2, which does
        // not match, and the search by tag finds nothing.
        if (candidate->getTag() == static_cast<int>(index)) {
            node = candidate;
        }
    }
    if (!node) {
        node = getChildByTag(static_cast<int>(index));
    }
    return dynamic_cast<TSSprite*>(node);
}

void TSLabelBMFont::layoutCharacters()
{
    const size_t count = m_text.size();
    if (count == 0 || !m_configuration) {
        // Nothing to place; layoutText() has already hidden the old sprites.
        setContentSize(SizeZero);
        return;
    }
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const int64_t commonHeight = m_configuration->getCommonHeight();

    int64_t lines = 1;
    // Stops before the last character, so a line feed at the very end opens no further line:
    // "a\nb" counts 2 lines, "a\n" counts 1.
    for (size_t i = 0; i + 1 < count; ++i) {
        if (m_text[i] == kLineFeed) {
            ++lines;
        }
    }
    const int64_t totalHeight = commonHeight * lines;
    int64_t nextX = 0;
    // Here y grows upwards, so the first line gets the highest value. With a line height of 32 and
    // two lines, the total is 64 and nextY goes from 32 to 0.
    int64_t nextY = totalHeight - commonHeight;
    int64_t longestLine = 0;
    unsigned short previous = kNoPreviousChar;
    const tsBMFontGlyph* lastGlyph = nullptr;
    TSTexture2D* texture = getTexture();

    for (size_t i = 0; i < count; ++i) {
        const unsigned short c = m_text[i];
        if (c == kLineFeed) {
            nextX = 0;
            nextY -= commonHeight;
            continue;
        }
        const tsBMFontGlyph* glyph = m_configuration->glyphForChar(c);
        // A character without a glyph takes no room and does not become `previous`, so the next
        // glyph is kerned against the last one placed.
        if (!glyph) {
            continue;
        }
        const int kerning = kerningAmount(previous, c);

        // The font file counts in pixels and sprites in points: 40 pixels at scale 2 are 20
        // points. The image offset added next is therefore in points too.
        Rect rect(glyph->rect.origin.x / scale, glyph->rect.origin.y / scale, glyph->rect.size.width / scale,
                  glyph->rect.size.height / scale);
        rect.origin = rect.origin + m_imageOffset;

        const unsigned int index = static_cast<unsigned int>(i);
        TSSprite* sprite = characterSprite(index);
        if (sprite) {
            sprite->setVisible(true);
        } else {
            sprite = new TSSprite();
            sprite->initWithTexture(texture, rect);
            // The index serves as both z-order and tag; the tag is what characterSprite() matches.
            addChild(sprite, static_cast<int>(index), static_cast<int>(index));
            // Read before the release, which may destroy a sprite that the batch did not take.
            // When it was taken, the batch's own reference keeps it alive.
            const bool added = sprite->getParent() == this;
            sprite->release();
            if (!added) {
                // The batch cannot grow to hold it: the character is not shown.
                continue;
            }
            // A new sprite has missed the colour and opacity passed down to the children earlier,
            // so it takes the label's present values here.
            sprite->setOpacityModifyRGB(m_isOpacityModifyRGB);
            sprite->updateDisplayedColor(m_displayedColor);
            sprite->updateDisplayedOpacity(m_displayedOpacity);
        }
        // Needed for reused sprites, which may have shown another glyph at this index in the
        // previous text.
        sprite->setTextureRect(rect, false, rect.size);

        // The horizontal centre of the glyph, in pixels: with nextX 100, offset 2, width 20 and
        // kerning -1 it is 100 + 2 + 10 - 1 = 111.
        const float x = static_cast<float>(nextX + glyph->xOffset) + glyph->rect.size.width * 0.5f +
                        static_cast<float>(kerning);
        // The vertical centre: with nextY 32, line height 32, offset 4 and a glyph 20 pixels high
        // it is 32 + 28 - 10 = 50. The height in `rect` is in points, hence the factor `scale`.
        const float y =
            static_cast<float>(nextY + (commonHeight - glyph->yOffset)) - rect.size.height * 0.5f * scale;
        sprite->setPosition(TSPoint(x / scale, y / scale));

        // In 64 bits: a font's kerning may be any int, past the advance's range.
        nextX += glyph->xAdvance + static_cast<int64_t>(kerning);
        previous = c;
        longestLine = std::max(longestLine, nextX);
        lastGlyph = glyph;
    }

    float width = static_cast<float>(longestLine);
    // A last glyph wider than its advance reaches past the pen position, so the width grows by the
    // difference: 100 with advance 18 and glyph width 20 becomes 102.
    if (lastGlyph && lastGlyph->xAdvance < lastGlyph->rect.size.width) {
        width = static_cast<float>(longestLine) + lastGlyph->rect.size.width - lastGlyph->xAdvance;
    }
    setContentSize(TSSize(width / scale, static_cast<float>(totalHeight) / scale));
}

void TSLabelBMFont::updateLabel()
{
    // The first pass puts everything on unwrapped lines, because wrappedText() measures the
    // sprites' positions. Starting from m_initialText drops the breaks of an earlier width.
    layoutText(m_initialText);
    if (m_width > 0.0f) {
        // Only a positive width wraps. The second pass places the text with its new line feeds.
        layoutText(wrappedText());
    }
    if (m_alignment != kTextHAlignmentLeft) {
        // Comes last, since each layout pass puts the lines back at the left edge.
        alignLines();
    }
}

std::vector<unsigned short> TSLabelBMFont::wrappedText()
{
    const std::vector<unsigned short> whole = m_text;
    const float scaleX = getScaleX();
    // `result` holds settled text and `word` the characters since the last blank, so a line feed
    // can still be put in front of the word in progress.
    std::vector<unsigned short> result;
    std::vector<unsigned short> word;
    size_t lineStart = 0;    // where the current line begins in result
    bool lineHasInk = false; // a visible character other than whitespace is on the current line
    bool startWord = false;
    bool startLine = false;
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;

    // Every text index is visited with its own sprite (tag = index); each
    // pass either moves on or breaks the line before a character that is
    // not the first of its line, so the loop ends.
    size_t i = 0;
    while (i < whole.size()) {
        const unsigned short c = whole[i];
        if (c == kLineFeed) {
            tsUtf16TrimTrailingSpace(&word);
            word.push_back(kLineFeed);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            lineStart = result.size();
            lineHasInk = false;
            startWord = startLine = false;
            startOfWord = startOfLine = -1.0f;
            ++i;
            continue;
        }
        const bool space = tsIsUnicodeSpace(c);
        TSSprite* sprite = characterSprite(static_cast<unsigned int>(i));
        // A hidden sprite is left from another text and says nothing about this character.
        if (sprite && !sprite->isVisible()) {
            sprite = nullptr;
        }
        if (!sprite) {
            // A character the font lacks takes no room; a blank still ends the word.
            word.push_back(c);
            if (space) {
                result.insert(result.end(), word.begin(), word.end());
                word.clear();
                startWord = false;
                startOfWord = -1.0f;
            }
            ++i;
            continue;
        }

        const float position = sprite->getPosition().x * scaleX;
        // The distance from the sprite's position to its left edge, scaled like m_width's measure;
        // with the anchor in the middle it also reaches to the right edge.
        const float halfWidth = sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
        if (!startWord) {
            startOfWord = position - halfWidth;
            startWord = true;
        }
        if (!startLine) {
            // Takes the start of the word, not of this character: after a whole word has moved
            // down, the new line begins where that word began.
            startOfLine = startOfWord;
            startLine = true;
        }
        // Blanks are not tested against the width and may hang over the edge; they settle the word
        // before them.
        if (space) {
            word.push_back(c);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            startWord = false;
            startOfWord = -1.0f;
            ++i;
            continue;
        }

        // Positions come from the unwrapped layout, so the line's start is subtracted. With width
        // 100 and a word starting at 80, a character ending at 110 breaks the line; the next,
        // ending at 130, measures 130 - 80 = 50 and fits.
        if (position + halfWidth - startOfLine > m_width) {
            if (m_lineBreakWithoutSpace) {
                if (lineHasInk) {
                    // Break before this character and look at it again on the new line.
                    tsUtf16TrimTrailingSpace(&word);
                    word.push_back(kLineFeed);
                    result.insert(result.end(), word.begin(), word.end());
                    word.clear();
                    lineStart = result.size();
                    lineHasInk = false;
                    startWord = startLine = false;
                    startOfWord = startOfLine = -1.0f;
                    // Leaves `i` unchanged. With lineHasInk now false, the same character cannot
                    // break the line a second time.
                    continue;
                }
                // Wider than the line on its own: it stays.
            } else {
                // The word in progress moves whole to a new line, unless it
                // is the first word of its line.
                if (lineHasText(result, lineStart)) {
                    // The blanks before the break go, so "ab cd" becomes "ab" and "cd" without a
                    // space at the end of the first line. The word itself is not in `result` yet
                    // and follows the line feed.
                    trimLineEnd(&result, lineStart);
                    result.push_back(kLineFeed);
                } else {
                    // The line holds nothing but blanks, or nothing at all: they are dropped and
                    // no empty line is made.
                    result.resize(lineStart);
                }
                lineStart = result.size();
                startLine = false;
                startOfLine = -1.0f;
            }
        }
        word.push_back(c);
        lineHasInk = true;
        ++i;
    }
    // The last word has no blank or line feed behind it and is still waiting in `word`.
    result.insert(result.end(), word.begin(), word.end());
    return result;
}

void TSLabelBMFont::alignLines()
{
    const float labelWidth = getContentSize().width;
    const size_t count = m_text.size();
    size_t lineBegin = 0;
    // Runs one step past the end, so that the last line, which no line feed closes, is handled as
    // well.
    for (size_t i = 0; i <= count; ++i) {
        if (i < count && m_text[i] != kLineFeed) {
            continue;
        }
        // The line is [lineBegin, i): measured to its last visible character.
        TSSprite* last = nullptr;
        // Walks back over characters without a visible sprite. A line with none is left as it is.
        for (size_t k = i; k > lineBegin && !last; --k) {
            TSSprite* sprite = characterSprite(static_cast<unsigned int>(k - 1));
            if (sprite && sprite->isVisible()) {
                last = sprite;
            }
        }
        if (last) {
            // The lines start at x = 0, so the right edge of the last glyph, its centre plus half
            // its width, is the line's width.
            const float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            float shift = 0.0f;
            if (m_alignment == kTextHAlignmentCenter) {
                // In a label 200 wide, a line of 120 moves by 100 - 60 = 40 when centred and by
                // 200 - 120 = 80 when set to the right.
                shift = labelWidth / 2.0f - lineWidth / 2.0f;
            } else if (m_alignment == kTextHAlignmentRight) {
                shift = labelWidth - lineWidth;
            }
            if (shift != 0.0f) {
                for (size_t k = lineBegin; k < i; ++k) {
                    TSSprite* sprite = characterSprite(static_cast<unsigned int>(k));
                    if (sprite && sprite->isVisible()) {
                        sprite->setPosition(sprite->getPosition() + TSPoint(shift, 0.0f));
                    }
                }
            }
        }
        // The next line starts after the line feed at `i`.
        lineBegin = i + 1;
    }
}

void TSLabelBMFont::setAlignment(TextHAlignment alignment)
{
    m_alignment = alignment;
    updateLabel();
}

void TSLabelBMFont::setWidth(float width)
{
    m_width = width;
    updateLabel();
}

void TSLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_lineBreakWithoutSpace = breakWithoutSpace;
    updateLabel();
}

// ---------------------------------------------------------------------------
// Scale and anchor point: wrapping measures scaled positions

void TSLabelBMFont::setScale(float scale)
{
    TSNode::setScale(scale);
    updateLabel();
}

void TSLabelBMFont::setScaleX(float scaleX)
{
    TSNode::setScaleX(scaleX);
    updateLabel();
}

void TSLabelBMFont::setScaleY(float scaleY)
{
    TSNode::setScaleY(scaleY);
    updateLabel();
}

void TSLabelBMFont::setAnchorPoint(const TSPoint& anchorPoint)
{
    // An unchanged anchor point skips the full layout that follows.
    if (anchorPoint.equals(m_anchorPoint)) {
        return;
    }
    TSNode::setAnchorPoint(anchorPoint);
    updateLabel();
}

// ---------------------------------------------------------------------------
// Colour and opacity

bool TSLabelBMFont::isOpacityModifyRGB()
{
    return m_isOpacityModifyRGB;
}

void TSLabelBMFont::setOpacityModifyRGB(bool modify)
{
    m_isOpacityModifyRGB = modify;
    if (m_children) {
        for (TSObject* child : *m_children) {
            // Children that do not implement the colour protocol are passed over.
            if (auto* rgba = dynamic_cast<TSRGBAProtocol*>(child)) {
                rgba->setOpacityModifyRGB(modify);
            }
        }
    }
}

unsigned char TSLabelBMFont::getOpacity()
{
    return m_realOpacity;
}

unsigned char TSLabelBMFont::getDisplayedOpacity()
{
    return m_displayedOpacity;
}

void TSLabelBMFont::setOpacity(unsigned char opacity)
{
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled) {
        // Combines the value with the parent's opacity and passes the result to the sprites; with
        // the flag off, only the label's two fields change.
        updateDisplayedOpacity(tsOpacityFromParent(m_parent));
    }
}

void TSLabelBMFont::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Computed from the real opacity, not the displayed one, so repeated changes of the parent do
    // not add up.
    m_displayedOpacity = tsCascadedComponent(parentOpacity, m_realOpacity);
    tsCascadeOpacityToChildren(m_children, m_displayedOpacity);
}

bool TSLabelBMFont::isCascadeOpacityEnabled()
{
    return false;
}

void TSLabelBMFont::setCascadeOpacityEnabled(bool enabled)
{
    m_cascadeOpacityEnabled = enabled;
}

const tsColorRGB8& TSLabelBMFont::getColor()
{
    return m_realColor;
}

const tsColorRGB8& TSLabelBMFont::getDisplayedColor()
{
    return m_displayedColor;
}

void TSLabelBMFont::setColor(const tsColorRGB8& color)
{
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled) {
        // Works as in setOpacity(): the parent's colour is brought in and the sprites are updated
        // only while the flag is set.
        updateDisplayedColor(tsColorFromParent(m_parent));
    }
}

void TSLabelBMFont::updateDisplayedColor(const tsColorRGB8& parentColor)
{
    // Starts from m_realColor each time, so the colour as set comes back when the parent's tint is
    // removed.
    m_displayedColor = tsCascadedColor(parentColor, m_realColor);
    tsCascadeColorToChildren(m_children, m_displayedColor);
}

bool TSLabelBMFont::isCascadeColorEnabled()
{
    return false;
}

void TSLabelBMFont::setCascadeColorEnabled(bool enabled)
{
    m_cascadeColorEnabled = enabled;
}

} // namespace tessera
