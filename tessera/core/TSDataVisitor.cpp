/*
 * Routes values to visitors and renders a tree of them as text. A value's acceptVisitor() calls
 * the visit() overload for its own type; the base versions hand the value to visitObject(), while
 * the printer overrides them. The printer appends to m_result, and for a member of a container it
 * runs a fresh printer one level deeper and appends that printer's text. clear() empties the text
 * but leaves the indentation as it was.
 */
#include "core/TSDataVisitor.h"

#include <cstdio>

#include "core/TSArray.h"
#include "core/TSBool.h"
#include "core/TSDictionary.h"
#include "core/TSDouble.h"
#include "core/TSFloat.h"
#include "core/TSInteger.h"
#include "core/TSSet.h"
#include "core/TSString.h"

namespace tessera {

// This and the overloads below pass the value on as a TSObject, a conversion that needs the
// complete class and so the includes above.
void TSDataVisitor::visit(const TSBool* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSInteger* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const FloatBox* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSDouble* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSString* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSArray* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSDictionary* value)
{
    visitObject(value);
}
void TSDataVisitor::visit(const TSSet* value)
{
    visitObject(value);
}

namespace {

// Formats into a stack buffer and takes a second pass on the heap only for longer text. snprintf
// returns the length without the terminator, so 63 characters still fit in the 64 bytes and 64 do
// not. A formatting error appends nothing.
template <typename... Args>
void appendFormat(std::string& out, const char* format, Args... args)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(length));
        return;
    }
    // The extra byte holds the terminator snprintf writes; the resize drops it again.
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
    m_result.clear();
}

std::string TSPrettyPrinter::getResult()
{
    return m_result;
}

void TSPrettyPrinter::setIndentLevel(int indentLevel)
{
    m_indentLevel = indentLevel;
    // A level of zero or below gives no tabs, while m_indentLevel keeps the number as passed.
    m_indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0u, '\t');
}

void TSPrettyPrinter::visitObject(const TSObject* object)
{
    appendFormat(m_result, "%p", static_cast<const void*>(object));
}

void TSPrettyPrinter::visit(const TSBool* value)
{
    m_result += value->getValue() ? "true" : "false";
}

void TSPrettyPrinter::visit(const TSInteger* value)
{
    appendFormat(m_result, "%d", value->getValue());
}

void TSPrettyPrinter::visit(const FloatBox* value)
{
    appendFormat(m_result, "%f", static_cast<double>(value->getValue()));
}

void TSPrettyPrinter::visit(const TSDouble* value)
{
    appendFormat(m_result, "%lf", value->getValue());
}

void TSPrettyPrinter::visit(const TSString* value)
{
    m_result += value->getCString();
}

// At level 0, an array of one true box gives a line break, "<array>", a line with a tab and "00:
// true", then "</array>". The leading break puts a nested container below its index or key.
void TSPrettyPrinter::visit(const TSArray* value)
{
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<array>\n";
    const int level = m_indentLevel;
    setIndentLevel(level + 1);
    unsigned int i = 0;
    for (TSObject* member : *value) {
        if (!member)
            break;
        if (i > 0)
            m_result += "\n";
        appendFormat(m_result, "%s%02d: ", m_indentStr.c_str(), static_cast<int>(i));
        // Starts at the members' level, so a nested container's tags line up with its sibling
        // members.
        TSPrettyPrinter inner(level + 1);
        member->acceptVisitor(inner);
        m_result += inner.getResult();
        ++i;
    }
    setIndentLevel(level);
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "</array>";
}

void TSPrettyPrinter::visit(const TSDictionary* value)
{
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<dict>\n";
    const int level = m_indentLevel;
    setIndentLevel(level + 1);
    bool first = true;
    for (TSDictElement* element = value->firstElement(); element; element = TSDictionary::nextElement(element)) {
        if (!first)
            m_result += "\n";
        first = false;
        m_result += m_indentStr;
        m_result += element->getStrKey();
        m_result += ": ";
        TSPrettyPrinter inner(level + 1);
        element->getObject()->acceptVisitor(inner);
        m_result += inner.getResult();
    }
    setIndentLevel(level);
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "</dict>";
}

// Members carry no index, only the indentation. Unlike the array and the dictionary, the text ends
// with a line break after the closing tag.
void TSPrettyPrinter::visit(const TSSet* value)
{
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<set>\n";
    const int level = m_indentLevel;
    setIndentLevel(level + 1);
    bool first = true;
    for (TSObject* member : *value) {
        if (!first)
            m_result += "\n";
        first = false;
        m_result += m_indentStr;
        TSPrettyPrinter inner(level + 1);
        member->acceptVisitor(inner);
        m_result += inner.getResult();
    }
    setIndentLevel(level);
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "</set>\n";
}

} // namespace tessera
