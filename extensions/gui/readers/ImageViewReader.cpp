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
    auto* imageView = static_cast<ui::ImageView*>(widget);
    loadImage(imageView, &ui::ImageView::loadTexture, options, "fileNameData", fileFolder());
    const bool sliced = json()->getBooleanValue(options, "scale9Enable", false);
    imageView->setScale9Enabled(sliced);
    if (sliced) {
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            imageView->setSize(TSSize(json()->getFloatValue(options, "scale9Width", 0.0f),
                                      json()->getFloatValue(options, "scale9Height", 0.0f)));
        imageView->setCapInsets(capInsets(options));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace extension
} // namespace tessera
