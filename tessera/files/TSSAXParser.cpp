/*
 * Turns XML into a stream of callbacks in document order. The file overload of parse loads the
 * bytes and passes them to the memory overload, which builds a tinyxml2 document and sends a
 * visitor through it. The visitor holds no delegator of its own but asks the parser for it at
 * every event, so setDelegator has to come before parse, and with none set the walk passes
 * silently.
 */
#include "files/TSSAXParser.h"

#include <string>
#include <vector>

#include <tinyxml2.h>

#include "files/TSFileUtils.h"

namespace tessera {

namespace {

/** Walks a parsed document and reports to the parser's delegator. */
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SaxParser* parser) : m_parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        m_attributes.clear();
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
            m_attributes.push_back(attribute->Name());
            m_attributes.push_back(attribute->Value());
        }
        // The null ends the list for the delegator: two attributes give five entries, and an
        // element without attributes still gets a list, holding just the null.
        m_attributes.push_back(nullptr);
        if (TSSAXDelegator* delegator = m_parser->getDelegator())
            delegator->startElement(m_parser, element.Name(), m_attributes.data());
        // True lets the walk go on into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        if (TSSAXDelegator* delegator = m_parser->getDelegator())
            delegator->endElement(m_parser, element.Name());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        if (TSSAXDelegator* delegator = m_parser->getDelegator())
            delegator->textHandler(m_parser, value, static_cast<int>(std::char_traits<char>::length(value)));
        return true;
    }

    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SaxParser* m_parser;
    std::vector<const char*> m_attributes; // reused from element to element
};

} // namespace

SaxParser::SaxParser() : m_delegator(nullptr) {}

SaxParser::~SaxParser() = default;

bool SaxParser::init(const char*)
{
    return true;
}

void SaxParser::setDelegator(TSSAXDelegator* delegator)
{
    m_delegator = delegator;
}

bool SaxParser::parse(const char* xmlData, unsigned int dataLength)
{
    // Entities are decoded and line breaks within a text are kept. The strings reported live in
    // this document and die with it on return.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xmlData)
        doc.Parse(xmlData, dataLength);
    XmlSaxHander handler(this);
    return doc.Accept(&handler);
}

bool SaxParser::parse(const char* fileName)
{
    unsigned long size = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(fileName, "rt", &size);
    if (!data)
        return false;
    bool result = false;
    if (size > 0)
        result = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    delete[] data;
    return result;
}

} // namespace tessera
