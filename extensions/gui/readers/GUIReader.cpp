// Debian's rapidjson (1.1) starts its parse stacks at null and computes
// null + n on the first push, which clang's undefined-behaviour checker
// stops on; the pointer is only compared, never used. The parser's code is
// instantiated here without that one check, as in the JSON value helpers.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include "gui/readers/GUIReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "gui/JsonValueHelper.h"
#include "gui/ObjectFactory.h"
#include "gui/UIWidget.h"
#include "gui/readers/WidgetPropertiesReader.h"
#include "gui/readers/WidgetPropertiesReader0250.h"
#include "platform/TSCommon.h"

namespace tessera {
namespace extension {

namespace {

/** Cuts the text before the next "." off `rest` (all of it when there is none) and reads it as atoi does. */
int nextVersionPart(std::string& rest)
{
    const size_t dot = rest.find('.');
    const std::string part = rest.substr(0, dot);
    rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    return std::atoi(part.c_str());
}

} // namespace

GUIReader* GUIReader::sharedReader()
{
    static GUIReader* s_sharedReader = new GUIReader();
    return s_sharedReader;
}

GUIReader::GUIReader() : m_fileDesignSizes(TSDictionary::create())
{
    if (m_fileDesignSizes)
        m_fileDesignSizes->retain();
    // The widgets and their readers are registered by the factory itself,
    // in one list, when it is first made.
    ObjectFactory::sharedFactory();
}

GUIReader::~GUIReader()
{
    if (m_fileDesignSizes) {
        m_fileDesignSizes->removeAllObjects();
        m_fileDesignSizes->release();
    }
}

int GUIReader::getVersionInteger(const char* version)
{
    if (!version || std::strlen(version) < 7)
        return 0;
    std::string rest = version;
    const int a = nextVersionPart(rest);
    const int b = nextVersionPart(rest);
    const int c = nextVersionPart(rest);
    const int d = nextVersionPart(rest);
    return a * 1000 + b * 100 + c * 10 + d;
}

void GUIReader::storeFileDesignSize(const char* fileName, const TSSize& size)
{
    if (!m_fileDesignSizes || !fileName)
        return;
    if (TSString* text = TSString::createWithFormat("{%f,%f}", size.width, size.height))
        m_fileDesignSizes->setObject(text, fileName);
}

void GUIReader::registerCustomParser(const std::string& className, TSObject* object, SEL_ParseEvent callback)
{
    m_parseObjects[className] = object;
    m_parseCallbacks[className] = callback;
}

ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName, const char* textureSuffix)
{
    TSFileUtils* files = TSFileUtils::sharedFileUtils();
    const std::string fullPath = fileName ? files->fullPathForFilename(fileName) : std::string();
    const size_t slash = fullPath.rfind('/');
    m_filePath = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);

    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(fullPath.empty() ? nullptr
                                                            : files->getFileData(fullPath.c_str(), "r", &size));
    if (!bytes || size == 0 || bytes[0] == 0) {
        std::printf("read json file[%s] error!\n", fileName ? fileName : "");
        return nullptr;
    }

    // Parsed without recursion, up to the first zero byte: a file of any
    // nesting is read, and the tree walk decides how deep it goes. Parsed in
    // place in a zero-ended copy, which outlives the document: its strings
    // are not copied again.
    const size_t length = strnlen(reinterpret_cast<const char*>(bytes.get()), size);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), bytes.get(), length);
    text[length] = 0;
    bytes.reset();
    rapidjson::Document document;
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text.get());
    if (document.HasParseError()) {
        tsLog("UI file %s is not JSON: %s at byte %zu", fileName,
              rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
        return nullptr;
    }

    // Files without a version come from the old editor too.
    const char* version = JsonValueHelper::sharedHelper()->getStringValue(document, "version", nullptr);
    if (version && getVersionInteger(version) >= kUIFileVersion0300) {
        WidgetPropertiesReader0300 reader;
        return reader.createWidget(document, m_filePath.c_str(), fileName, textureSuffix);
    }
    WidgetPropertiesReader0250 reader;
    return reader.createWidget(document, m_filePath.c_str(), fileName, textureSuffix);
}

} // namespace extension
} // namespace tessera
