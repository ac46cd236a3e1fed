#ifndef TESSERA_LABELS_TSTEXTFIELDTTF_H
#define TESSERA_LABELS_TSTEXTFIELDTTF_H

#include <string>

#include "input/TSIMEDelegate.h"
#include "labels/TSLabelTTF.h"

namespace tessera {

class TSTextFieldTTF;

/** Hears a text field's edits; each call may veto the edit by returning true. */
class TSTextFieldDelegate {
public:
    virtual ~TSTextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(TSTextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetachWithIME(TSTextFieldTTF* /*sender*/) { return false; }
    /** `length` bytes of UTF-8 about to be appended ("\n" alone: the input is about to end). */
    virtual bool onTextFieldInsertText(TSTextFieldTTF* /*sender*/, const char* /*text*/, int /*length*/)
    {
        return false;
    }
    /** The last character (`length` bytes) is about to be deleted. */
    virtual bool onTextFieldDeleteBackward(TSTextFieldTTF* /*sender*/, const char* /*deletedText*/, int /*length*/)
    {
        return false;
    }
    /** True: the field is not drawn. */
    virtual bool onDraw(TSTextFieldTTF* /*sender*/) { return false; }
};

/**
 * A text field: a TTF label that takes keyboard text. It keeps the typed
 * UTF-8 text, shows a placeholder in its own colour while the text is
 * empty, can show one bullet per byte of the text instead of the text, and
 * reports each edit to its delegate, which may veto it. Attaching it to
 * the keyboard shows the keyboard; a typed line feed ends the input and
 * detaches it. A field is initialised as a TTF label (initWithString).
 */
class TSTextFieldTTF : public TSLabelTTF, public TSIMEDelegate {
public:
    TSTextFieldTTF();
    ~TSTextFieldTTF() override;

    /** With the placeholder showing, drawn in the placeholder colour. */
    void draw() override;
    /** Replaces the typed text (null: empty) and shows it, or the placeholder when it is empty. */
    void setString(const char* text) override;
    /** The typed text. */
    const char* getString() override;

    /** Attaches to the keyboard and, on success, shows it. */
    bool attachWithIME() override;
    /** Detaches from the keyboard and, on success, hides it. */
    bool detachWithIME() override;

    TSTextFieldDelegate* getDelegate() const { return m_delegate; }
    /** Not retained. */
    void setDelegate(TSTextFieldDelegate* delegate) { m_delegate = delegate; }
    /** UTF-8 characters of the typed text. */
    int getCharCount() const { return m_charCount; }
    const tsColorRGB8& getPlaceHolderColor() const { return m_placeHolderColor; }
    void setPlaceHolderColor(const tsColorRGB8& color) { m_placeHolderColor = color; }
    /** Shown at once when the typed text is empty. */
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return m_placeHolder->c_str(); }
    /** One bullet per byte of the typed text instead of the text. */
    void setSecureTextEntry(bool value);
    bool isSecureTextEntry() const { return m_secureTextEntry; }

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    /** Appends typed text; a line feed cuts it there and ends the input. */
    void insertText(const char* text, int length) override;
    /** Deletes the last UTF-8 character. */
    void deleteBackward() override;
    const char* getContentText() override;

protected:
    TSTextFieldDelegate* m_delegate;
    int m_charCount;
    std::string* m_inputText;
    std::string* m_placeHolder;
    tsColorRGB8 m_placeHolderColor;
    bool m_secureTextEntry;

private:
    TSTextFieldTTF(const TSTextFieldTTF&) = delete;
    TSTextFieldTTF& operator=(const TSTextFieldTTF&) = delete;
};

} // namespace tessera

#endif
