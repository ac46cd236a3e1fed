#ifndef TESSERA_GUI_UILABEL_H
#define TESSERA_GUI_UILABEL_H

#include <string>

#include "gui/UISingleRendererWidget.h"
#include "labels/tsLabelTypes.h"

namespace tessera {

class TSLabelTTF;

namespace ui {

/**
 * TrueType text: exactly as large as the text while it ignores its size
 * (as a label created in code does), the text laid out in a box of the
 * widget's size otherwise. Optionally the text grows by half while pressed.
 * Takes no touches unless told.
 */
class Label : public SingleRendererWidget {
public:
    Label();
    ~Label() override;

    /** A new empty label, autoreleased; null when init fails. */
    static Label* create();

    void setText(const std::string& text);
    const char* getStringValue();
    void setFontSize(int size);
    int getFontSize() const { return m_fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return m_fontName; }
    /** The box the text is laid out in; the widget's size replaces it at once (zero while ignoring the size). */
    void setTextAreaSize(const TSSize& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    /** Whether the text grows while pressed. */
    void setTouchScaleChangeEnabled(bool enabled);
    bool isTouchScaleChangeEnabled() const { return m_touchScaleChangeEnabled; }

    std::string getClassName() override;
    TSLabelTTF* getLabelRenderer() const;

protected:
    void initRenderer() override;
    void onPressStateNormal() override;
    void onPressStatePressed() override;
    void onPressStateDisabled() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /** Lays the text out in the widget's size, or the widget's size out of the text. */
    void adaptRenderer() override;

    bool m_touchScaleChangeEnabled;
    TSPoint m_normalScale;
    std::string m_fontName;
    int m_fontSize;
    float m_onSelectedScaleOffset;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
