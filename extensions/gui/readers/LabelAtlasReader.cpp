/*
 * Applies a character-map label's options between the common and the colour keys. The label's own
 * keys end in a single setProperty call that takes text, map file, cell size and first character
 * together, so they are checked as a group first.
 */
#include "gui/readers/LabelAtlasReader.h"

#include "gui/UILabelAtlas.h"

namespace tessera {
namespace extension {

LabelAtlasReader* LabelAtlasReader::sharedReader()
{
    return sharedInstanceOf<LabelAtlasReader>();
}

TSObject* LabelAtlasReader::createInstance()
{
    return sharedReader();
}

void LabelAtlasReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::LabelAtlas*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelAtlasReader::setOwnKeys(ui::LabelAtlas* label, const rapidjson::Value& options,
                                  const std::string& folder)
{
    // One missing key skips the whole group and leaves the label as it was. The value of
    // charMapFile is not read here, only its presence; the file name comes from charMapFileData.
    if (has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
        has(options, "itemHeight") && has(options, "startCharMap")) {
        const rapidjson::Value& data = json()->getSubValue(options, "charMapFileData");
        // Folder and name are joined as they stand: "ui/" and "digits.png" give "ui/digits.png".
        const char* path = json()->getStringValue(data, "path", nullptr);
        // Only a file beside the UI file; without a name there is nothing to load.
        if (json()->getIntValue(data, "resourceType", 0) == ui::kTextureResLocal && path && *path)
            label->setProperty(json()->getStringValue(options, "stringValue", ""), folder + path,
                               json()->getIntValue(options, "itemWidth", 0),
                               json()->getIntValue(options, "itemHeight", 0),
                               json()->getStringValue(options, "startCharMap", ""));
    }
}

} // namespace extension
} // namespace tessera
