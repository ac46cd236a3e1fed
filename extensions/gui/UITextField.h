#ifndef TESSERA_GUI_UITEXTFIELD_H
#define TESSERA_GUI_UITEXTFIELD_H

#include <string>

#include "gui/UIEventListener.h"
#include "gui/UIWidget.h"
#include "labels/TSTextFieldTTF.h"

namespace tessera {
namespace ui {

/**
 * The input label of a TextField: an engine text field that is its own
 * delegate once it has entered the scene. It adds a maximum length in
 * characters, a password mode that shows one mask character per character
 * of the text, and four flags that record what the keyboard did (attach,
 * detach, insert, delete) for the widget to report.
 */
class UITSTextField : public TSTextFieldTTF, public TSTextFieldDelegate {
public:
    UITSTextField();
    ~UITSTextField() override;

    /** A new empty field in that font, showing the placeholder (when given), autoreleased; null on failure. */
    static UITSTextField* create(const char* placeholder, const char* fontName, float fontSize);

    /** Becomes its own delegate. */
    void onEnter() override;

    /**
     * Typed text: with the maximum length on, only the characters that
     * still fit are kept (whole characters). In password mode the mask
     * follows the text.
     */
    void insertText(const char* text, int length) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TSTextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TSTextFieldTTF* sender) override;
    /** Refuses text once the field holds the maximum number of characters. */
    bool onTextFieldInsertText(TSTextFieldTTF* sender, const char* text, int length) override;
    bool onTextFieldDeleteBackward(TSTextFieldTTF* sender, const char* deletedText, int length) override;

    void setMaxLengthEnabled(bool enabled) { m_maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return m_maxLengthEnabled; }
    /** In characters. */
    void setMaxLength(int length) { m_maxLength = length; }
    int getMaxLength() const { return m_maxLength; }
    void setPasswordEnabled(bool enabled) { m_passwordEnabled = enabled; }
    bool isPasswordEnabled() const { return m_passwordEnabled; }
    /** One printable ASCII character (33 to 126); anything else is ignored. */
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return m_passwordStyleText.c_str(); }
    /** Shows one mask character per character of `text`; the typed text stays as it is. */
    void setPasswordText(const char* text);

    void setAttachWithIME(bool attach) { m_attachWithIME = attach; }
    bool getAttachWithIME() const { return m_attachWithIME; }
    void setDetachWithIME(bool detach) { m_detachWithIME = detach; }
    bool getDetachWithIME() const { return m_detachWithIME; }
    void setInsertText(bool insert) { m_insertText = insert; }
    bool getInsertText() const { return m_insertText; }
    void setDeleteBackward(bool deleted) { m_deleteBackward = deleted; }
    bool getDeleteBackward() const { return m_deleteBackward; }

    /** Characters of UTF-8 text: the bytes that do not continue a character. */
    static int countUtf8Characters(const std::string& text);
    /** The bytes of the first `characters` characters of UTF-8 text (never a part of one). */
    static size_t utf8PrefixLength(const std::string& text, int characters);

protected:
    bool m_maxLengthEnabled;
    int m_maxLength;
    bool m_passwordEnabled;
    std::string m_passwordStyleText;
    bool m_attachWithIME;
    bool m_detachWithIME;
    bool m_insertText;
    bool m_deleteBackward;

private:
    UITSTextField(const UITSTextField&) = delete;
    UITSTextField& operator=(const UITSTextField&) = delete;
};

enum TextFieldEventType {
    kTextFieldEventAttachWithIME = 0,
    kTextFieldEventDetachWithIME = 1,
    kTextFieldEventInsertText = 2,
    kTextFieldEventDeleteBackward = 3,
};

/** A text field's listener: `static_cast<SEL_TextFieldEvent>(&Screen::onEdit)`, called with (field, type). */
typedef void (TSObject::*SEL_TextFieldEvent)(TSObject* sender, TextFieldEventType type);

/**
 * A single-line text input: a tap attaches it to the keyboard, typed text
 * and backspaces edit it, Return ends the input. It shows a placeholder
 * while empty, may limit the text to a number of characters and may show a
 * mask instead of the text. What the keyboard did reaches the listener at
 * the next frame, one event of each kind per frame. Takes touches from
 * birth.
 */
class TextField : public Widget {
public:
    TextField();
    ~TextField() override;

    /** A new empty field, autoreleased; null when init fails. */
    static TextField* create();

    bool init() override;
    /** Tells the listener what the keyboard did since the last frame. */
    void update(float dt) override;
    /** Also gives the anchor to the input label. */
    void setAnchorPoint(const TSPoint& anchorPoint) override;
    /** The input label's size. */
    const TSSize& getContentSize() override;
    /** Starts the per-frame events. */
    void onEnter() override;
    /** Within the touch area when that is on, else the widget's rectangle. */
    bool hitTest(const TSPoint& point) override;
    /** A touch taken attaches the field to the keyboard. */
    bool onTouchBegan(TSTouch* touch, TSEvent* event) override;
    /** The input label. */
    TSNode* getRendererNode() override;
    std::string getClassName() override;
    /** Leaves the keyboard. */
    virtual void detachWithIME();

    /** Replaces the text, cut to the maximum length when that is on. */
    void setText(const std::string& text);
    const char* getStringValue();
    void setPlaceHolder(const std::string& placeholder);
    const char* getPlaceHolder();
    void setFontSize(int size);
    void setFontName(const std::string& name);
    /** The box the text is laid out in (zero: the text's own size). */
    void setTextAreaSize(const TSSize& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled();
    /** In characters; cuts the present text when the limit is on. */
    void setMaxLength(int length);
    int getMaxLength();
    /** Takes effect at the next change of the text. */
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled();
    /** The mask character (one of ASCII 33 to 126); masks the present text again. */
    void setPasswordStyleText(const char* styleText);
    /** The size of the touch area, used once the touch area is on. */
    void setTouchSize(const TSSize& size);
    /** On: touches are taken within the touch area (around the anchor) instead of the widget's rectangle. */
    void setTouchAreaEnabled(bool enabled) { m_useTouchArea = enabled; }

    /** The listener (target not retained); a later call replaces it. */
    void addEventListener(TSObject* target, SEL_TextFieldEvent selector);

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Fits the input label to the widget's size, or the widget to the label while the size is ignored. */
    void adaptTextFieldRenderer();

    UITSTextField* m_textFieldRenderer;
    /** The font size as given, which a clone takes (the renderer holds it as a float). */
    int m_fontSize;
    float m_touchWidth;
    float m_touchHeight;
    bool m_useTouchArea;
    EventListener<SEL_TextFieldEvent> m_eventListener;
    std::string m_passwordStyleText;

private:
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
