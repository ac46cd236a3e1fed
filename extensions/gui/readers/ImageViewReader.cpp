/*
 * Applies an image view's JSON options in three steps: the common keys, the image view's own, then
 * the colour keys. The middle step is static and takes the folder as an argument, so a caller
 * without a reader instance can use it too.
 */
#include "gui/readers/ImageViewReader.h"

#include "gui/UIImageView.h"

namespace tessera {
namespace extension {

ImageViewReader* ImageViewReader::sharedReader()
{
    return sharedInstanceOf<ImageViewReader>();
}

TSObject* ImageViewReader::createInstance()
{
    return sharedReader();
}

void ImageViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    setCommonPropsFromJsonDictionary(widget, options);
    setOwnKeys(static_cast<ui::ImageView*>(widget), options, fileFolder());
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setOwnKeys(ui::ImageView* imageView, const rapidjson::Value& options,
                                 const std::string& folder)
{
    loadImage(imageView, &ui::ImageView::loadTexture, options, "fileNameData", folder);
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    imageView->setScale9Enabled(sliced);
    if (sliced) {
        // The size is set only when both keys are there. With scale9Width alone the view keeps the
        // size it has, rather than getting a height of 0.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            imageView->setSize(TSSize(json()->getFloatValue(options, "scale9Width", 0.0f),
                                      json()->getFloatValue(options, "scale9Height", 0.0f)));
        imageView->setCapInsets(capInsets(options));
    }
}

} // namespace extension
} // namespace tessera
