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
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    const rapidjson::Value& data = json()->getSubValue(options, "fileNameData");
    const char* path = json()->getStringValue(data, "path", nullptr);
    // Only a file beside the UI file; without a name there is nothing to load.
    if (json()->getIntValue(data, "resourceType", 0) == ui::kTextureResLocal && path && *path)
        label->setFntFile((fileFolder() + path).c_str());
    label->setText(json()->getStringValue(options, "text", nullptr));
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
