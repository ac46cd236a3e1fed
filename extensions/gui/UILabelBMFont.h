#ifndef TESSERA_GUI_UILABELBMFONT_H
#define TESSERA_GUI_UILABELBMFONT_H

#include <string>

#include "gui/UISingleRendererWidget.h"

namespace tessera {

class TSLabelBMFont;

namespace ui {

/**
 * Text in a bitmap font (a ".fnt" description and its page image). Text
 * given before the font is kept and shown once a font loads; without a
 * font nothing is drawn. Takes no touches unless told; flips do nothing.
 */
class LabelBMFont : public SingleRendererWidget {
public:
    LabelBMFont();
    ~LabelBMFont() override;

    /** A new label without a font, autoreleased; null when init fails. */
    static LabelBMFont* create();

    /**
     * Takes the font of `fileName` and shows the text with it, in the
     * widget's colour and opacity. A font that cannot be loaded is logged
     * and leaves the label without a font (the text kept, nothing drawn).
     */
    void setFntFile(const char* fileName);
    /** Stores the text and, with a font, shows it; null changes nothing. */
    void setText(const char* value);
    const char* getStringValue() const { return m_stringValue.c_str(); }
    bool hasFont() const { return m_fntFileHasInit; }

    std::string getClassName() override;

protected:
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    TSLabelBMFont* labelRenderer() const;

    bool m_fntFileHasInit;
    std::string m_fntFileName;
    std::string m_stringValue;

private:
    LabelBMFont(const LabelBMFont&) = delete;
    LabelBMFont& operator=(const LabelBMFont&) = delete;
};

} // namespace ui
} // namespace tessera

#endif
