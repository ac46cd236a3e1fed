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

#include <cstdint>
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

/** How deep a file may nest before it is parsed without recursion. */
constexpr int kRecursiveParseDepth = JsonValueHelper::kMaxNestingDepth;

/**
 * Hands the events of a parse on to a document as long as the nesting stays
 * within kRecursiveParseDepth; deeper, it stops the parse, so that the
 * recursive parser feeding it never runs deep.
 */
class ShallowBuilder {
public:
    explicit ShallowBuilder(rapidjson::Document& document) : m_document(document) {}

    bool Null() { return m_document.Null(); }
    bool Bool(bool value) { return m_document.Bool(value); }
    bool Int(int value) { return m_document.Int(value); }
    bool Uint(unsigned value) { return m_document.Uint(value); }
    bool Int64(int64_t value) { return m_document.Int64(value); }
    bool Uint64(uint64_t value) { return m_document.Uint64(value); }
    bool Double(double value) { return m_document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.Key(text, length, copy);
    }
    bool StartObject() { return enter() && m_document.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_depth;
        return m_document.EndObject(members);
    }
    bool StartArray() { return enter() && m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_depth;
        return m_document.EndArray(elements);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool enter()
    {
        m_tooDeep = ++m_depth > kRecursiveParseDepth;
        return !m_tooDeep;
    }

    rapidjson::Document& m_document;
    int m_depth = 0;
    bool m_tooDeep = false;
};

/** Fills a document from zero-ended text parsed in place, with recursion, unless the text nests too deep. */
struct ShallowParse {
    char* text;
    rapidjson::ParseResult result;
    bool tooDeep = false;

    bool operator()(rapidjson::Document& document)
    {
        ShallowBuilder builder(document);
        rapidjson::InsituStringStream stream(text);
        rapidjson::Reader reader;
        result = reader.Parse<rapidjson::kParseInsituFlag>(stream, builder);
        tooDeep = builder.tooDeep();
        return !result.IsError();
    }
};

/** The text up to its first zero byte (at most `size` bytes), in a zero-ended copy of its own. */
std::unique_ptr<char[]> zeroEndedCopy(const unsigned char* bytes, size_t size)
{
    const size_t length = strnlen(reinterpret_cast<const char*>(bytes), size);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), bytes, length);
    text[length] = 0;
    return text;
}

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

    // Parsed up to the first zero byte, in place in a zero-ended copy that
    // outlives the document, so that its strings are not copied again. A
    // file nesting deeper than a recursive parse may safely go is parsed
    // again without recursion: a file of any nesting is read, and the tree
    // walk decides how deep it goes.
    std::unique_ptr<char[]> text = zeroEndedCopy(bytes.get(), size);
    rapidjson::Document document;
    ShallowParse parse{text.get(), rapidjson::ParseResult()};
    document.Populate(parse);
    if (parse.tooDeep) {
        text = zeroEndedCopy(bytes.get(), size);
        document.ParseInsitu<rapidjson::kParseIterativeFlag>(text.get());
        parse.result = rapidjson::ParseResult(document.GetParseError(), document.GetErrorOffset());
    }
    bytes.reset();
    if (parse.result.IsError()) {
        tsLog("UI file %s is not JSON: %s at byte %zu", fileName, rapidjson::GetParseError_En(parse.result.Code()),
              parse.result.Offset());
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
