/*
 * Walks value objects by double dispatch: an object's acceptVisitor calls the visit overload for
 * its type. The base visitor sends each typed visit to visitObject, while the pretty printer
 * overrides them to append text to m_sResult. Containers print each member with a fresh printer
 * one level deeper and append its result.
 */
#include "base/TSDataVisitor.h"

#include <cstdio>

#include "base/TSArray.h"
#include "base/TSBool.h"
#include "base/TSDictionary.h"
#include "base/TSDouble.h"
#include "base/TSFloat.h"
#include "base/TSInteger.h"
#include "base/TSSet.h"
#include "base/TSString.h"

namespace tessera {

// Thanks to these defaults, a visitor that overrides only visitObject still receives all the types
// listed here.
void TSDataVisitor::visit(const TSBool* value) { visitObject(value); }
void TSDataVisitor::visit(const TSInteger* value) { visitObject(value); }
void TSDataVisitor::visit(const FloatBox* value) { visitObject(value); }
void TSDataVisitor::visit(const TSDouble* value) { visitObject(value); }
void TSDataVisitor::visit(const TSString* value) { visitObject(value); }
void TSDataVisitor::visit(const TSArray* value) { visitObject(value); }
void TSDataVisitor::visit(const TSDictionary* value) { visitObject(value); }
void TSDataVisitor::visit(const TSSet* value) { visitObject(value); }

namespace {

template <typename... Args>
void appendFormat(std::string& out, const char* format, Args... args)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0)
        return;
    // The length leaves out the terminator, so 63 characters still fit and 64 do not. The largest
    // double needs 316 with %lf and takes the path below.
    if (static_cast<size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(length));
        return;
    }
    // One extra character makes room for the terminator that snprintf writes; the resize cuts it
    // off again.
    std::string wide(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&wide[0], wide.size(), format, args...);
    wide.resize(static_cast<size_t>(length));
    out += wide;
}

} // namespace

TSPrettyPrinter::TSPrettyPrinter(int indentLevel)
{
    setIndentLevel(indentLevel);
}

void TSPrettyPrinter::clear()
{
    m_sResult.clear();
}

std::string TSPrettyPrinter::getResult()
{
    // Text piles up over successive visits until clear is called.
    return m_sResult;
}

void TSPrettyPrinter::setIndentLevel(int indentLevel)
{
    m_nIndentLevel = indentLevel;
    // A level of 0 or less gives no tabs, though the number itself is kept.
    m_sIndentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0u, '\t');
}

void TSPrettyPrinter::visitObject(const TSObject* object)
{
    // Reached for types without an overload of their own; only the address is printed.
    appendFormat(m_sResult, "%p", static_cast<const void*>(object));
}

void TSPrettyPrinter::visit(const TSBool* value)
{
    m_sResult += value->getValue() ? "true" : "false";
}

void TSPrettyPrinter::visit(const TSInteger* value)
{
    appendFormat(m_sResult, "%d", value->getValue());
}

void TSPrettyPrinter::visit(const FloatBox* value)
{
    appendFormat(m_sResult, "%f", static_cast<double>(value->getValue()));
}

void TSPrettyPrinter::visit(const TSDouble* value)
{
    appendFormat(m_sResult, "%lf", value->getValue());
}

void TSPrettyPrinter::visit(const TSString* value)
{
    m_sResult += value->getCString();
}

void TSPrettyPrinter::visit(const TSArray* value)
{
    // The leading newline puts a nested container on its own line below its index or key. At level
    // 0, the integers 5 and 7 print as the opening tag, then a tab with "00: 5", a tab with "01:
    // 7", and the closing tag.
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<array>\n";
    const int level = m_nIndentLevel;
    setIndentLevel(level + 1);
    unsigned int i = 0;
    for (TSObject* member : *value) {
        // A null member ends the listing; those after it are not printed.
        if (!member)
            break;
        if (i > 0)
            m_sResult += "\n";
        appendFormat(m_sResult, "%s%02d: ", m_sIndentStr.c_str(), static_cast<int>(i));
        // Starts at this array's member level, so the tags of a nested container line up with the
        // index in front of it.
        TSPrettyPrinter inner(level + 1);
        member->acceptVisitor(inner);
        m_sResult += inner.getResult();
        ++i;
    }
    setIndentLevel(level);
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "</array>";
}

void TSPrettyPrinter::visit(const TSDictionary* value)
{
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<dict>\n";
    const int level = m_nIndentLevel;
    setIndentLevel(level + 1);
    bool first = true;
    // Entries appear in the dictionary's own iteration order; nothing is sorted here.
    for (TSDictElement* element = value->firstElement(); element; element = TSDictionary::nextElement(element)) {
        if (!first)
            m_sResult += "\n";
        first = false;
        m_sResult += m_sIndentStr;
        m_sResult += element->getStrKey();
        m_sResult += ": ";
        TSPrettyPrinter inner(level + 1);
        element->getObject()->acceptVisitor(inner);
        m_sResult += inner.getResult();
    }
    // The level is restored before the closing tag, which must line up with the opening one.
    setIndentLevel(level);
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "</dict>";
}

void TSPrettyPrinter::visit(const TSSet* value)
{
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<set>\n";
    const int level = m_nIndentLevel;
    setIndentLevel(level + 1);
    bool first = true;
    for (TSObject* member : *value) {
        if (!first)
            m_sResult += "\n";
        first = false;
        m_sResult += m_sIndentStr;
        TSPrettyPrinter inner(level + 1);
        member->acceptVisitor(inner);
        m_sResult += inner.getResult();
    }
    setIndentLevel(level);
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    // Unlike the array and the dictionary, a set ends with a newline after its closing tag.
    m_sResult += "</set>\n";
}

} // namespace tessera
