/*
 * Wraps an engine text field in a widget and reports what the keyboard did. The inner field's
 * delegate callbacks record each action in a flag, and TextField::update looks at the flags every
 * frame, tells the listener and clears them. Both halves depend on onEnter: the field becomes its
 * own delegate there, and the widget schedules its updates. Text set by code passes through
 * setText, which applies the length limit and the mask that typing meets in insertText. Limits
 * count UTF-8 characters, not bytes.
 */
#include "gui/UITextField.h"

#include <cstring>

#include "gui/layoutNumbers.h"

namespace tessera {
namespace ui {

namespace {

// A UTF-8 byte of the form 10xxxxxx belongs to a character begun earlier. For "é", stored as C3
// A9, the first byte masks to C0 and starts a character, while the second masks to 80 and
// continues it.
bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

// ---------------------------------------------------------------------------
// The input label

UITSTextField::UITSTextField()
    : m_maxLengthEnabled(false), m_maxLength(0), m_passwordEnabled(false), m_passwordStyleText("*"),
      m_attachWithIME(false), m_detachWithIME(false), m_insertText(false), m_deleteBackward(false)
{
}

UITSTextField::~UITSTextField() = default;

UITSTextField* UITSTextField::create(const char* placeholder, const char* fontName, float fontSize)
{
    auto* field = new UITSTextField();
    if (!field->initWithString("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

void UITSTextField::onEnter()
{
    TSTextFieldTTF::onEnter();
    setDelegate(this);
}

int UITSTextField::countUtf8Characters(const std::string& text)
{
    int count = 0;
    for (const char byte : text)
        if (!isContinuationByte(byte))
            ++count;
    return count;
}

size_t UITSTextField::utf8PrefixLength(const std::string& text, int characters)
{
    if (characters <= 0)
        return 0;
    // seen counts the characters begun so far, and continuation bytes skip the increment through
    // the short circuit. For "aéb" (61 C3 A9 62) and 2 characters, 61 and C3 raise it to 2, A9 is
    // passed over, and 62 finds it equal to 2, so the result is 3 bytes.
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after the last one kept starts here.
        if (!isContinuationByte(text[i]) && seen++ == characters)
            return i;
    }
    return text.size();
}

void UITSTextField::insertText(const char* text, int length)
{
    // A negative length would become a huge size in the cast below.
    if (!text || length < 0)
        return;
    std::string insert(text, static_cast<size_t>(length));
    // A lone newline is exempt from the limit, so Return still reaches the base class when the
    // field is full.
    if (insert != "\n" && m_maxLengthEnabled) {
        const int count = countUtf8Characters(getString());
        if (count >= m_maxLength) {
            // The field is full and the base class is not called, so the text stays; only the mask
            // is drawn again.
            if (m_passwordEnabled)
                setPasswordText(getString());
            return;
        }
        // Cuts to whole characters: with a limit of 5, 4 characters present and "éa" coming in, 4
        // + 2 exceeds 5, so one character is kept, which is the 2 bytes of "é".
        if (count + countUtf8Characters(insert) > m_maxLength)
            insert.resize(utf8PrefixLength(insert, m_maxLength - count));
    }
    TSTextFieldTTF::insertText(insert.c_str(), static_cast<int>(insert.size()));
    // Done after the base class has taken the text, so that the mask counts the new characters as
    // well.
    if (m_passwordEnabled && getCharCount() > 0)
        setPasswordText(getString());
}

void UITSTextField::deleteBackward()
{
    TSTextFieldTTF::deleteBackward();
    // With no text left the mask would be an empty string and would replace the placeholder on the
    // label, so an empty field is not masked.
    if (getCharCount() > 0 && m_passwordEnabled)
        setPasswordText(getString());
}

bool UITSTextField::onTextFieldAttachWithIME(TSTextFieldTTF* /*sender*/)
{
    m_attachWithIME = true;
    // False lets the engine carry on; the callback is there to record, not to refuse.
    return false;
}

bool UITSTextField::onTextFieldDetachWithIME(TSTextFieldTTF* /*sender*/)
{
    m_detachWithIME = true;
    return false;
}

bool UITSTextField::onTextFieldInsertText(TSTextFieldTTF* /*sender*/, const char* text, int length)
{
    // Return is neither recorded as an insertion nor refused on account of the limit.
    if (length == 1 && text[0] == '\n')
        return false;
    m_insertText = true;
    return m_maxLengthEnabled && getCharCount() >= m_maxLength;
}

bool UITSTextField::onTextFieldDeleteBackward(TSTextFieldTTF* /*sender*/, const char* /*deletedText*/,
                                              int /*length*/)
{
    m_deleteBackward = true;
    return false;
}

void UITSTextField::setPasswordStyleText(const char* styleText)
{
    // The length is in bytes, so a character that takes several bytes in UTF-8 is turned down
    // here.
    if (!styleText || std::strlen(styleText) != 1)
        return;
    // As a signed value, a byte of 128 or more is negative and fails the test against the space
    // along with the control characters; 127 needs its own test.
    const signed char mask = static_cast<signed char>(styleText[0]);
    if (mask <= ' ' || mask == 127)
        return;
    m_passwordStyleText = styleText;
}

void UITSTextField::setPasswordText(const char* text)
{
    std::string masked;
    const int characters = countUtf8Characters(text ? text : "");
    for (int i = 0; i < characters; ++i)
        masked += m_passwordStyleText;
    // Names the label's setString on purpose: it changes only what is displayed, whereas the
    // field's own setString would replace the typed text with the mask.
    TSLabelTTF::setString(masked.c_str());
}

// ---------------------------------------------------------------------------
// The widget

TextField::TextField()
    : m_textFieldRenderer(nullptr), m_fontSize(20), m_touchWidth(0.0f), m_touchHeight(0.0f), m_useTouchArea(false)
{
}

TextField::~TextField() = default;

TextField* TextField::create()
{
    TextField* field = new TextField();
    if (!field->init()) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

bool TextField::init()
{
    if (!Widget::init())
        return false;
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer()
{
    m_textFieldRenderer = UITSTextField::create("input words here", "Thonburi", static_cast<float>(m_fontSize));
    TSNodeRGBA::addChild(m_textFieldRenderer, -1, -1);
}

void TextField::onEnter()
{
    Widget::onEnter();
    scheduleUpdate();
}

// ---------------------------------------------------------------------------
// Text

void TextField::setText(const std::string& text)
{
    std::string shown = text;
    if (m_textFieldRenderer->isMaxLengthEnabled())
        shown.resize(UITSTextField::utf8PrefixLength(shown, m_textFieldRenderer->getMaxLength()));
    if (m_textFieldRenderer->isPasswordEnabled()) {
        // Typed in again, so that the field's own rules apply.
        m_textFieldRenderer->setPasswordText(shown.c_str());
        // Emptied first, because insertText adds to the present text and counts it towards the
        // limit.
        m_textFieldRenderer->setString("");
        m_textFieldRenderer->insertText(shown.c_str(), static_cast<int>(shown.size()));
    } else {
        m_textFieldRenderer->setString(shown.c_str());
    }
    // New text can change the label's size, so label and widget are matched again.
    adaptTextFieldRenderer();
}

const char* TextField::getStringValue()
{
    return m_textFieldRenderer->getString();
}

void TextField::setPlaceHolder(const std::string& placeholder)
{
    m_textFieldRenderer->setPlaceHolder(placeholder.c_str());
    adaptTextFieldRenderer();
}

const char* TextField::getPlaceHolder()
{
    return m_textFieldRenderer->getPlaceHolder();
}

void TextField::setFontSize(int size)
{
    m_fontSize = size;
    m_textFieldRenderer->setFontSize(static_cast<float>(size));
    adaptTextFieldRenderer();
}

void TextField::setFontName(const std::string& name)
{
    m_textFieldRenderer->setFontName(name.c_str());
    adaptTextFieldRenderer();
}

void TextField::setTextAreaSize(const TSSize& size)
{
    m_textFieldRenderer->setDimensions(size);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    m_textFieldRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    m_textFieldRenderer->setVerticalAlignment(alignment);
}

void TextField::setMaxLengthEnabled(bool enabled)
{
    // Does not touch the present text; a later setText or setMaxLength cuts it.
    m_textFieldRenderer->setMaxLengthEnabled(enabled);
}

bool TextField::isMaxLengthEnabled()
{
    return m_textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    m_textFieldRenderer->setMaxLength(length);
    // Sends the present text through setText for the cut: "abcd" under a limit of 3 becomes "abc".
    // The conversion to std::string copies the text before the renderer's own is replaced.
    setText(getStringValue());
}

int TextField::getMaxLength()
{
    return m_textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enabled)
{
    m_textFieldRenderer->setPasswordEnabled(enabled);
}

bool TextField::isPasswordEnabled()
{
    return m_textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    m_textFieldRenderer->setPasswordStyleText(styleText);
    // Kept as given, even if the renderer turned it down, for a clone to put through the same
    // check. Null becomes an empty string, which a new clone's renderer refuses, so it stays with
    // its "*".
    m_passwordStyleText = styleText ? styleText : "";
    setText(getStringValue());
}

void TextField::detachWithIME()
{
    m_textFieldRenderer->detachWithIME();
}

// ---------------------------------------------------------------------------
// Size and looks

void TextField::adaptTextFieldRenderer()
{
    if (m_ignoreSize) {
        // Zero dimensions let the label take the size of its text, which the widget then adopts.
        m_textFieldRenderer->setDimensions(TSSize());
        m_textFieldRenderer->setScale(1.0f);
        m_size = m_textFieldRenderer->getContentSize();
        return;
    }
    // The box must be set before the label is measured, as the scale is worked out from the size
    // that results.
    m_textFieldRenderer->setDimensions(m_size);
    const TSSize content = m_textFieldRenderer->getContentSize();
    // Guards the divisions below against a label without area.
    if (content.width <= 0.0f || content.height <= 0.0f) {
        m_textFieldRenderer->setScale(1.0f);
        return;
    }
    m_textFieldRenderer->setScaleX(finiteLength(m_size.width / content.width));
    // A widget 40 high with a label 50 high gives a ratio of 0.8, which shrinks the label to fit.
    m_textFieldRenderer->setScaleY(finiteLength(m_size.height / content.height));
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    adaptTextFieldRenderer();
}

const TSSize& TextField::getContentSize()
{
    return m_textFieldRenderer->getContentSize();
}

TSNode* TextField::getRendererNode()
{
    return m_textFieldRenderer;
}

std::string TextField::getClassName()
{
    return "TextField";
}

void TextField::setAnchorPoint(const TSPoint& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    m_textFieldRenderer->setAnchorPoint(anchorPoint);
}

void TextField::updateTextureColor()
{
    updateColorToRenderer(m_textFieldRenderer);
}

void TextField::updateTextureOpacity()
{
    updateOpacityToRenderer(m_textFieldRenderer);
}

void TextField::updateTextureRGBA()
{
    updateRGBAToRenderer(m_textFieldRenderer);
}

// ---------------------------------------------------------------------------
// Touches and events

void TextField::setTouchSize(const TSSize& size)
{
    m_touchWidth = size.width;
    m_touchHeight = size.height;
}

bool TextField::hitTest(const TSPoint& point)
{
    if (!m_useTouchArea)
        return Widget::hitTest(point);
    const TSPoint local = convertToNodeSpace(point);
    // The area lies around the anchor: for a touch size of 100 by 40 and an anchor of (0.5, 0.5),
    // left is -50 and bottom is -20, so x from -50 to 50 and y from -20 to 20 count as hits, edges
    // included.
    const float left = -m_touchWidth * m_anchorPoint.x;
    const float bottom = -m_touchHeight * m_anchorPoint.y;
    return local.x >= left && local.x <= left + m_touchWidth && local.y >= bottom &&
           local.y <= bottom + m_touchHeight;
}

bool TextField::onTouchBegan(TSTouch* touch, TSEvent* event)
{
    const bool taken = Widget::onTouchBegan(touch, event);
    // m_hit is settled by the base class call above, so the keyboard can only be attached after
    // it.
    if (m_hit)
        m_textFieldRenderer->attachWithIME();
    return taken;
}

void TextField::addEventListener(TSObject* target, SEL_TextFieldEvent selector)
{
    m_eventListener.set(target, selector);
}

void TextField::update(float /*dt*/)
{
    // Events go out in this fixed order, whatever order the keyboard actions came in. Each flag is
    // cleared after its listener call, so one of the same kind raised inside that call is cleared
    // with it.
    if (m_textFieldRenderer->getAttachWithIME()) {
        m_eventListener.send(this, kTextFieldEventAttachWithIME);
        m_textFieldRenderer->setAttachWithIME(false);
    }
    if (m_textFieldRenderer->getDetachWithIME()) {
        m_eventListener.send(this, kTextFieldEventDetachWithIME);
        m_textFieldRenderer->setDetachWithIME(false);
    }
    if (m_textFieldRenderer->getInsertText()) {
        m_eventListener.send(this, kTextFieldEventInsertText);
        m_textFieldRenderer->setInsertText(false);
        // Typing goes straight to the renderer and not through setText, so the new size is taken
        // up here.
        adaptTextFieldRenderer();
    }
    if (m_textFieldRenderer->getDeleteBackward()) {
        m_eventListener.send(this, kTextFieldEventDeleteBackward);
        m_textFieldRenderer->setDeleteBackward(false);
        adaptTextFieldRenderer();
    }
}

// ---------------------------------------------------------------------------
// Cloning

Widget* TextField::createCloneInstance()
{
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model)
{
    auto* field = dynamic_cast<TextField*>(model);
    if (!field)
        return;
    UITSTextField* renderer = field->m_textFieldRenderer;
    setText(renderer->getString());
    setPlaceHolder(renderer->getPlaceHolder());
    setFontSize(field->m_fontSize);
    setFontName(renderer->getFontName());
    // The limit is switched on before its length is known. That cuts nothing, as only the
    // following setMaxLength runs the text through setText.
    setMaxLengthEnabled(renderer->isMaxLengthEnabled());
    setMaxLength(renderer->getMaxLength());
    setPasswordEnabled(renderer->isPasswordEnabled());
    // Follows setPasswordEnabled because it runs setText once more, which masks the copied text if
    // password mode is now on.
    setPasswordStyleText(field->m_passwordStyleText.c_str());
    // The flags come after the text steps, so that the model's unreported events stand in the
    // clone whatever those steps recorded.
    m_textFieldRenderer->setAttachWithIME(renderer->getAttachWithIME());
    m_textFieldRenderer->setDetachWithIME(renderer->getDetachWithIME());
    m_textFieldRenderer->setInsertText(renderer->getInsertText());
    m_textFieldRenderer->setDeleteBackward(renderer->getDeleteBackward());
}

} // namespace ui
} // namespace tessera
