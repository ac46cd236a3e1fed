#include "labels/TSLabelTTF.h"

#include <new>

#include "director/TSDirector.h"
#include "shaders/TSShaderCache.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

namespace tessera {

namespace {

template <typename Init>
TSLabelTTF* makeLabel(Init init)
{
    auto* label = new TSLabelTTF();
    if (!init(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

} // namespace

/**
 * A layout kept for the draw of the frame that made it. The frame's
 * autorelease pool holds it and drops it when the frame ends; meanwhile its
 * label points to it, and each forgets the other when it goes first.
 */
class TSLabelTTF::FrameLayout : public TSObject {
public:
    explicit FrameLayout(TSLabelTTF* label) : m_label(label) {}

    ~FrameLayout() override
    {
        if (m_label) {
            m_label->m_frameLayout = nullptr;
        }
    }

    ImageTextLayout& layout() { return m_layout; }

    /** The label goes first: what the layout holds goes with it. */
    void forgetLabel()
    {
        m_label = nullptr;
        m_layout.clear();
    }

private:
    TSLabelTTF* m_label;
    ImageTextLayout m_layout;
};

TSLabelTTF* TSLabelTTF::create()
{
    return makeLabel([](TSLabelTTF* label) { return label->init(); });
}

TSLabelTTF* TSLabelTTF::create(const char* string, const char* fontName, float fontSize)
{
    return create(string, fontName, fontSize, SizeZero, kTextHAlignmentCenter, kTextVAlignmentTop);
}

TSLabelTTF* TSLabelTTF::create(const char* string, const char* fontName, float fontSize, const TSSize& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return makeLabel([&](TSLabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

TSLabelTTF::TSLabelTTF()
    : m_hAlignment(kTextHAlignmentCenter), m_vAlignment(kTextVAlignmentTop), m_fontName(nullptr), m_fontSize(0.0f),
      m_shadowEnabled(false), m_shadowOpacity(0.0f), m_shadowBlur(0.0f),
      m_strokeEnabled(false), m_strokeColor{0, 0, 0}, m_strokeSize(0.0f), m_textFillColor{255, 255, 255},
      m_textPending(false), m_frameLayout(nullptr)
{
}

TSLabelTTF::~TSLabelTTF()
{
    if (m_frameLayout) {
        m_frameLayout->forgetLabel();
    }
    delete m_fontName;
}

bool TSLabelTTF::init()
{
    return initWithString("", "Helvetica", 12.0f, SizeZero, kTextHAlignmentLeft, kTextVAlignmentTop);
}

bool TSLabelTTF::initWithString(const char* string, const char* fontName, float fontSize)
{
    return initWithString(string, fontName, fontSize, SizeZero, kTextHAlignmentLeft, kTextVAlignmentTop);
}

bool TSLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const TSSize& dimensions,
                                TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!TSSprite::init()) {
        return false;
    }
    setShaderProgram(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColor));
    m_dimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    delete m_fontName;
    m_fontName = new std::string(fontName ? fontName : "");
    m_fontSize = fontSize;
    setString(string);
    return true;
}

void TSLabelTTF::setString(const char* label)
{
    if (!label) {
        label = "";
    }
    if (m_string == label) {
        return;
    }
    m_string = label;
    textChanged();
}

const char* TSLabelTTF::getString()
{
    return m_string.c_str();
}

void TSLabelTTF::textChanged()
{
    // The size follows at once (layouts read it); the pixels wait for the
    // next draw, so that a run of changes renders once. A label the frame
    // may draw keeps the layout of the last for that draw; a hidden one
    // keeps its size alone.
    ImageTextLayout sizeOnly;
    ImageTextLayout* layout = &sizeOnly;
    if (isShown()) {
        layout = &frameLayout();
    } else {
        dropFrameLayout();
    }
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    if (TSTexture2D::layOutString(m_string.c_str(), buildFontDefinition(true), layout)) {
        setContentSize(TSSize(static_cast<float>(layout->bitmapWidth()) / scale,
                              static_cast<float>(layout->bitmapHeight()) / scale));
    } else {
        setContentSize(TSSize(0, 0));
    }
    m_textPending = true;
}

bool TSLabelTTF::isShown()
{
    for (TSNode* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

ImageTextLayout& TSLabelTTF::frameLayout()
{
    if (!m_frameLayout) {
        m_frameLayout = new FrameLayout(this);
        m_frameLayout->autorelease();
    }
    return m_frameLayout->layout();
}

void TSLabelTTF::dropFrameLayout()
{
    if (m_frameLayout) {
        m_frameLayout->layout().clear();
    }
}

void TSLabelTTF::renderPendingText()
{
    if (m_textPending) {
        updateTexture();
    }
}

TSTexture2D* TSLabelTTF::getTexture()
{
    renderPendingText();
    return TSSprite::getTexture();
}

void TSLabelTTF::visit()
{
    if (isVisible()) {
        renderPendingText();
    }
    TSSprite::visit();
}

bool TSLabelTTF::updateTexture()
{
    m_textPending = false;
    auto* texture = new (std::nothrow) TSTexture2D();
    if (!texture) {
        return false;
    }
    // A text the platform cannot render leaves the texture empty: the label
    // then has no size and shows nothing. The layout kept for the frame is
    // used unless something it depends on (the content scale) changed since;
    // without one the text is laid out here.
    ImageTextLayout unkept;
    ImageTextLayout& layout = m_frameLayout ? m_frameLayout->layout() : unkept;
    ImageTextExtent extent;
    const bool rendered = TSTexture2D::layOutString(m_string.c_str(), buildFontDefinition(true), &layout) &&
                          texture->initWithStringExtent(layout, &extent);
    dropFrameLayout();
    setTexture(texture);
    texture->release();
    if (!rendered) {
        m_unflippedOffsetPositionFromCenter = TSPoint(0, 0);
        setTextureRect(Rect(0.0f, 0.0f, 0.0f, 0.0f));
        return true;
    }
    // The rendered part sits where it lies in the whole bitmap (rows from
    // the top there, y up here), given as its centre's offset from the box's.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const TSSize box(static_cast<float>(extent.bitmapWidth) / scale,
                     static_cast<float>(extent.bitmapHeight) / scale);
    const TSSize part = texture->getContentSize();
    const float left = static_cast<float>(extent.x) / scale;
    const float bottom = static_cast<float>(extent.bitmapHeight - extent.y - extent.height) / scale;
    m_unflippedOffsetPositionFromCenter =
        TSPoint(left + (part.width - box.width) * 0.5f, bottom + (part.height - box.height) * 0.5f);
    setTextureRect(Rect(0.0f, 0.0f, part.width, part.height), false, box);
    return true;
}

_tsFontDefinition TSLabelTTF::buildFontDefinition(bool adjustToContentScale)
{
    const float scale = adjustToContentScale ? TSDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    _tsFontDefinition definition;
    const float pixels = m_fontSize * scale;
    definition.fontSize = pixels > 0.0f && pixels < 2147483648.0f ? static_cast<int>(pixels) : 0;
    definition.fontName = getFontName();
    definition.alignment = m_hAlignment;
    definition.vertAlignment = m_vAlignment;
    definition.dimensions = TSSize(m_dimensions.width * scale, m_dimensions.height * scale);
    definition.stroke.enabled = m_strokeEnabled;
    if (m_strokeEnabled) {
        definition.stroke.color = m_strokeColor;
        definition.stroke.size = m_strokeSize * scale;
    }
    definition.shadow.enabled = m_shadowEnabled;
    if (m_shadowEnabled) {
        definition.shadow.blur = m_shadowBlur * scale;
        definition.shadow.opacity = m_shadowOpacity;
        definition.shadow.offset = TSSize(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
    }
    definition.fontFillColor = m_textFillColor;
    return definition;
}

void TSLabelTTF::renderIfShown()
{
    if (!m_string.empty()) {
        textChanged();
    }
}

void TSLabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (alignment != m_hAlignment) {
        m_hAlignment = alignment;
        renderIfShown();
    }
}

void TSLabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    if (alignment != m_vAlignment) {
        m_vAlignment = alignment;
        renderIfShown();
    }
}

void TSLabelTTF::setDimensions(const TSSize& dimensions)
{
    if (dimensions.width != m_dimensions.width || dimensions.height != m_dimensions.height) {
        m_dimensions = dimensions;
        renderIfShown();
    }
}

void TSLabelTTF::setFontSize(float fontSize)
{
    if (fontSize != m_fontSize) {
        m_fontSize = fontSize;
        renderIfShown();
    }
}

void TSLabelTTF::setFontName(const char* fontName)
{
    const std::string name = fontName ? fontName : "";
    if (!m_fontName || *m_fontName != name) {
        delete m_fontName;
        m_fontName = new std::string(name);
        renderIfShown();
    }
}

} // namespace tessera
