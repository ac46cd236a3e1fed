/*
 * Applies a check box's JSON options: the common keys, then its five images, then the colour keys.
 * Each image pairs one options key with the check box method that loads it, and local files are
 * resolved against the given folder.
 */
#include "gui/readers/CheckBoxReader.h"

#include "gui/UICheckBox.h"

namespace tessera {
namespace extension {

CheckBoxReader* CheckBoxReader::sharedReader()
{
    return sharedInstanceOf<CheckBoxReader>();
}

TSObject* CheckBoxReader::createInstance()
{
    return sharedReader();
}

void CheckBoxReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    // The cast is unchecked, so any other kind of widget here is undefined behaviour.
    setOwnKeys(static_cast<ui::CheckBox*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setOwnKeys(ui::CheckBox* checkBox, const rapidjson::Value& options, const std::string& folder)
{
    // Each image has its own key and loader, so a new image needs only another such call.
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGround, options, "backGroundBoxData", folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGroundSelected, options, "backGroundBoxSelectedData",
              folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureFrontCross, options, "frontCrossData", folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureBackGroundDisabled, options, "backGroundBoxDisabledData",
              folder);
    loadImage(checkBox, &ui::CheckBox::loadTextureFrontCrossDisabled, options, "frontCrossDisabledData", folder);
}

} // namespace extension
} // namespace tessera
