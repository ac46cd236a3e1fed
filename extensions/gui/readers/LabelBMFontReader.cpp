/*
 * Applies a bitmap-font label's options between the common and the colour keys. The font file
 * comes first and only when it is a named local file, while the text is set in every case.
 */
#include "gui/readers/LabelBMFontReader.h"

#include "gui/UILabelBMFont.h"

namespace tessera {
namespace extension {

LabelBMFontReader* LabelBMFontReader::sharedReader()
{
    return sharedInstanceOf<LabelBMFontReader>();
}

TSObject* LabelBMFontReader::createInstance()
{
    return sharedReader();
}

void LabelBMFontReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::LabelBMFont*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelBMFontReader::setOwnKeys(ui::LabelBMFont* label, const rapidjson::Value& options,
                                   const std::string& folder)
{
    // The folder must be empty or end in "/", since the path is appended to it directly.
    const rapidjson::Value& data = json()->getSubValue(options, "fileNameData");
    const char* path = json()->getStringValue(data, "path", nullptr);
    // Only a file beside the UI file; without a name there is nothing to load.
    if (json()->getIntValue(data, "resourceType", 0) == ui::kTextureResLocal && path && *path)
        label->setFntFile((folder + path).c_str());
    // A missing key hands setText a null pointer here, not the empty string the plain label's
    // reader uses.
    label->setText(json()->getStringValue(options, "text", nullptr));
}

} // namespace extension
} // namespace tessera
