/*
 * Runs XML through SaxParser and compares the callbacks it makes with expected lists of text
 * lines. Recorder is the delegator: it turns each start, end and text event into one string, so a
 * whole document becomes a vector that is compared in one step. One test parses strings in memory,
 * the other parses files found through a search path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "files/TSSAXParser.h"

using namespace tessera;

namespace {

// Records every event as one line of text.
class Recorder : public TSSAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        EXPECT_EQ(expectedContext, ctx);
        std::string line = std::string("start ") + name;
        // Names and values alternate and a null name ends the array, so a step of two lands on the
        // next name.
        for (const char** a = atts; *a; a += 2)
            line += std::string(" ") + a[0] + "=" + a[1];
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override
    {
        EXPECT_EQ(expectedContext, ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override
    {
        EXPECT_EQ(expectedContext, ctx);
        // Holds only if a NUL follows directly after len characters and none lies within them.
        EXPECT_EQ(static_cast<size_t>(len), std::string(s).size());
        events.push_back("text " + std::string(s, static_cast<size_t>(len)));
    }

    // Set this before parsing: the callbacks expect the parser itself as their context.
    void* expectedContext = nullptr;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

Events parse(const std::string& xml)
{
    SaxParser parser;
    Recorder recorder;
    recorder.expectedContext = &parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    // True is required for empty and malformed text too; there only the missing events tell the
    // outcome.
    EXPECT_TRUE(parser.parse(xml.data(), static_cast<unsigned>(xml.size())));
    return recorder.events;
}

} // namespace

TEST(SaxParser, EventsInDocumentOrder)
{
    struct Case {
        std::string xml;
        Events expected;
    };
    const Case cases[] = {
        {"<root name=\"m\">abc</root>", {"start root name=m", "text abc", "end root"}},
        {"<empty/>", {"start empty", "end empty"}},
        {"<map a=\"1\" b=\"&lt;2&gt;\" c=''><layer w=\"3\">before<tile gid=\"9\"/>after</layer></map>",
         {"start map a=1 b=<2> c=", "start layer w=3", "text before", "start tile gid=9", "end tile", "text after",
          "end layer", "end map"}},
        {"<d><![CDATA[x<y]]></d>", {"start d", "text x<y", "end d"}},
        {"<?xml version=\"1.0\"?><!-- only a comment -->", {}},
        {"<r><!DOCTYPE x></r>", {"start r", "end r"}},
        {"", {}},
        {"<broken><unclosed></broken>", {}}, // the library keeps nothing of a malformed document
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, parse(c.xml)) << c.xml;
}

TEST(SaxParser, ParsesFilesThroughTheSearchPaths)
{
    FileUtilsSandbox sandbox;
    sandbox.folder.write("res/maps/level.tmx", "<map><layer name=\"ground\"/></map>");
    sandbox.folder.write("res/maps/empty.tmx", "");
    sandbox.utils()->setSearchPaths({"maps"});

    SaxParser parser;
    Recorder recorder;
    recorder.expectedContext = &parser;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse("level.tmx"));
    EXPECT_EQ((Events{"start map", "start layer name=ground", "end layer", "end map"}), recorder.events);

    // Cleared so that the final check sees only what the two failing calls add.
    recorder.events.clear();
    // An empty file fails, although an empty string in memory parses with true.
    EXPECT_FALSE(parser.parse("empty.tmx"));
    EXPECT_FALSE(parser.parse("missing.tmx"));
    EXPECT_TRUE(recorder.events.empty());
}
