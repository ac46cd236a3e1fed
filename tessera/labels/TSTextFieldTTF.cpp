/*
 * Keeps the text a user types and decides what the underlying label displays for it. Keyboard
 * input arrives through insertText and deleteBackward, which offer the edit to the delegate first
 * and change nothing if it returns true. Accepted text goes through setString, which stores it,
 * picks the displayed string (placeholder, bullets or the text itself) and recounts the
 * characters. The typed text lives in m_inputText and the displayed string in the TSLabelTTF base,
 * so the two differ while a placeholder or bullets show.
 */
#include "labels/TSTextFieldTTF.h"

#include <cstring>

#include "director/TSDirector.h"
#include "platform/linux/TSEGLView.h"

namespace tessera {

namespace {

/** The bullet shown for each byte of a secure text (U+2022). */
constexpr const char* kBullet = "\xE2\x80\xA2";

// True for UTF-8 bytes of the form 10xxxxxx, which continue a character: 0xA9 matches, while the
// lead byte 0xC3 and ASCII do not.
bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

TSTextFieldTTF::TSTextFieldTTF()
    : m_delegate(nullptr), m_charCount(0), m_inputText(new std::string()),
      m_placeHolder(new std::string()), m_placeHolderColor{127, 127, 127}, m_secureTextEntry(false)
{
}

TSTextFieldTTF::~TSTextFieldTTF()
{
    delete m_inputText;
    delete m_placeHolder;
}

bool TSTextFieldTTF::attachWithIME()
{
    const bool attached = TSIMEDelegate::attachWithIME();
    if (attached) {
        if (TSEGLView* view = TSDirector::sharedDirector()->getOpenGLView()) {
            view->setIMEKeyboardState(true);
        }
    }
    return attached;
}

bool TSTextFieldTTF::detachWithIME()
{
    const bool detached = TSIMEDelegate::detachWithIME();
    if (detached) {
        if (TSEGLView* view = TSDirector::sharedDirector()->getOpenGLView()) {
            view->setIMEKeyboardState(false);
        }
    }
    return detached;
}

bool TSTextFieldTTF::canAttachWithIME()
{
    // The delegate returns true to refuse, so its answer is negated; without a delegate attaching
    // is allowed.
    return !m_delegate || !m_delegate->onTextFieldAttachWithIME(this);
}

bool TSTextFieldTTF::canDetachWithIME()
{
    return !m_delegate || !m_delegate->onTextFieldDetachWithIME(this);
}

void TSTextFieldTTF::insertText(const char* text, int length)
{
    if (!text || length < 0) {
        return;
    }
    std::string insert(text, static_cast<size_t>(length));
    const size_t lineFeed = insert.find('\n');
    if (lineFeed != std::string::npos) {
        // Drops the line feed and what follows it: "ab\ncd" inserts "ab" and then ends the input.
        insert.erase(lineFeed);
    }
    if (!insert.empty()) {
        if (m_delegate &&
            m_delegate->onTextFieldInsertText(this, insert.c_str(), static_cast<int>(insert.size()))) {
            // A veto here also skips the line feed handling below, so the field stays attached.
            return;
        }
        setString((*m_inputText + insert).c_str());
    }
    if (lineFeed == std::string::npos) {
        return;
    }
    if (m_delegate && m_delegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    detachWithIME();
}

void TSTextFieldTTF::deleteBackward()
{
    const size_t length = m_inputText->size();
    if (length == 0) {
        return;
    }
    // Steps back over continuation bytes to the lead byte: for "aé" (61 C3 A9) it stops at 2,
    // leaving "a". The bound keeps malformed text of continuation bytes alone from running past
    // the start.
    size_t deleted = 1;
    while (deleted < length && isContinuationByte(static_cast<unsigned char>((*m_inputText)[length - deleted]))) {
        ++deleted;
    }
    // The delegate gets a pointer into the typed text itself, so the call must come before the
    // text is replaced.
    if (m_delegate && m_delegate->onTextFieldDeleteBackward(this, m_inputText->c_str() + (length - deleted),
                                                            static_cast<int>(deleted))) {
        return;
    }
    if (length > deleted) {
        setString(m_inputText->substr(0, length - deleted).c_str());
        return;
    }
    delete m_inputText;
    m_inputText = new std::string();
    m_charCount = 0;
    TSLabelTTF::setString(m_placeHolder->c_str());
}

const char* TSTextFieldTTF::getContentText()
{
    return m_inputText->c_str();
}

void TSTextFieldTTF::setString(const char* text)
{
    // `text` may be the field's own text: the copy comes first.
    auto* input = new std::string(text ? text : "");
    delete m_inputText;
    m_inputText = input;

    // The base setString is named explicitly; an unqualified call would re-enter this override.
    if (m_inputText->empty()) {
        TSLabelTTF::setString(m_placeHolder->c_str());
    } else if (m_secureTextEntry) {
        std::string bullets;
        // A bullet takes three bytes in UTF-8.
        bullets.reserve(m_inputText->size() * 3);
        for (size_t i = 0; i < m_inputText->size(); ++i) {
            bullets += kBullet;
        }
        TSLabelTTF::setString(bullets.c_str());
    } else {
        TSLabelTTF::setString(m_inputText->c_str());
    }

    // Counts the bytes that start a character, so "aé" gives 2 although it holds three bytes.
    int count = 0;
    for (const char byte : *m_inputText) {
        if (!isContinuationByte(static_cast<unsigned char>(byte))) {
            ++count;
        }
    }
    m_charCount = count;
}

const char* TSTextFieldTTF::getString()
{
    return m_inputText->c_str();
}

void TSTextFieldTTF::setPlaceHolder(const char* text)
{
    auto* placeHolder = new std::string(text ? text : "");
    delete m_placeHolder;
    m_placeHolder = placeHolder;
    if (m_inputText->empty()) {
        TSLabelTTF::setString(m_placeHolder->c_str());
    }
}

void TSTextFieldTTF::setSecureTextEntry(bool value)
{
    if (value == m_secureTextEntry) {
        return;
    }
    m_secureTextEntry = value;
    // Stores the same text again so that setString chooses the displayed form anew.
    setString(getString());
}

void TSTextFieldTTF::draw()
{
    if (m_delegate && m_delegate->onDraw(this)) {
        return;
    }
    if (!m_inputText->empty()) {
        TSSprite::draw();
        return;
    }
    // Held by value because setColor changes the field's colour; the copy restores it after the
    // placeholder is drawn.
    const tsColorRGB8 color = getColor();
    setColor(m_placeHolderColor);
    TSSprite::draw();
    setColor(color);
}

} // namespace tessera
