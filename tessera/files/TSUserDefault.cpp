/*
 * Keeps boolean settings in a dictionary saved as a property list, while draining an older XML
 * file key by key. Both reading and writing a key look in the XML file first; an element found
 * there is removed, and its value, if read, goes into the dictionary. Changes mark the dictionary
 * dirty and are flushed at once, and the destructor flushes again. The XML path is static and must
 * be set before any lookup, which sharedUserDefault, the sole way to an instance, sees to.
 */
#include "files/TSUserDefault.h"

#include <cstdio>
#include <cstring>

#include <tinyxml2.h>

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/TSFileUtils.h"
#include "files/tsOwnFiles.h"
#include "platform/TSCommon.h"
#include "platform/linux/TSFileUtilsLinux.h"

namespace tessera {

namespace {
const char* const kStoreFileName = "UserDefaults.plist";
const char* const kLegacyFileName = "UserDefault.xml";
} // namespace

UserDefault* UserDefault::s_sharedUserDefault = nullptr;
std::string UserDefault::s_xmlFilePath;
bool UserDefault::s_filePathInitialized = false;

UserDefault* UserDefault::sharedUserDefault()
{
    initXMLFilePath();
    if (!s_sharedUserDefault)
        s_sharedUserDefault = new UserDefault();
    return s_sharedUserDefault;
}

void UserDefault::purgeSharedUserDefault()
{
    // The destructor saves pending changes; pointers handed out earlier are invalid from here on.
    TS_SAFE_DELETE(s_sharedUserDefault);
}

std::string UserDefault::getStorePath()
{
    return TSFileUtils::sharedFileUtils()->getWritablePath() + kStoreFileName;
}

const std::string& UserDefault::getXMLFilePath()
{
    initXMLFilePath();
    return s_xmlFilePath;
}

UserDefault::UserDefault() : m_store(nullptr), m_storePath(getStorePath()), m_dirty(false)
{
    std::string text;
    if (tsReadOwnFile(m_storePath, text, kStoreCeiling, nullptr, nullptr))
        m_store = TSFileUtilsLinux::dictionaryWithPlistText(text, m_storePath);
    // The retain matches the release in the destructor; a new dictionary already starts with a
    // count of one. A store that gives no dictionary starts empty.
    if (m_store)
        m_store->retain();
    else
        m_store = new TSDictionary();
}

UserDefault::~UserDefault()
{
    flush();
    TS_SAFE_RELEASE(m_store);
}

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    if (!key)
        return defaultValue;

    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    // A legacy text of "true" is stored as "1", any other text as "0". An element without content
    // has no value to move: it is dropped below and the store answers instead.
    if (node && node->FirstChild()) {
        const char* text = node->FirstChild()->Value();
        const bool value = text && std::strcmp(text, "true") == 0;
        setBoolForKey(key, value);
        // setBoolForKey returns early when the store already holds the value, so this call still
        // retries an earlier write that failed.
        flush();
        deleteNode(doc, node);
        return value;
    }
    if (node)
        deleteNode(doc, node);
    else
        delete doc;

    // A missing key or an entry that is not a string fails the cast and gives the default.
    if (auto* value = dynamic_cast<TSString*>(m_store->objectForKey(key)))
        return value->boolValue();
    return defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
        return;
    tinyxml2::XMLDocument* doc = nullptr;
    if (tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc))
        deleteNode(doc, node);
    else
        delete doc;

    const char* text = value ? "1" : "0";
    auto* current = dynamic_cast<TSString*>(m_store->objectForKey(key));
    // An unchanged value costs no disk write.
    if (current && current->getString() == text)
        return;
    auto* stored = new TSString(text);
    m_store->setObject(stored, key);
    stored->release();
    m_dirty = true;
    // Settings are few and rarely change: each change goes to disk at once.
    flush();
}

void UserDefault::flush()
{
    if (!m_dirty)
        return;
    std::string text;
    std::string failure;
    if (!TSFileUtilsLinux::plistText(m_store, text, &failure)) {
        tsLog("property list %s not written: %s", m_storePath.c_str(), failure.c_str());
        return;
    }
    if (text.size() > kStoreCeiling) {
        tsLog("property list %s not written: it would hold more than %zu bytes", m_storePath.c_str(),
              kStoreCeiling);
        return;
    }
    // The mark is cleared only after a successful write, so after a failure the next change, flush
    // or destruction tries again.
    if (tsReplaceOwnFile(m_storePath, text.data(), text.size(), nullptr))
        m_dirty = false;
}

// ---------------------------------------------------------------------------
// The legacy file

void UserDefault::initXMLFilePath()
{
    if (s_filePathInitialized)
        return;
    s_xmlFilePath = TSFileUtilsLinux::getCachesPath() + kLegacyFileName;
    s_filePathInitialized = true;
}

tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** doc)
{
    *doc = nullptr;
    std::string text;
    if (!key || !tsReadOwnFile(s_xmlFilePath, text, kLegacyCeiling, nullptr, nullptr))
        return nullptr;

    *doc = new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    (*doc)->Parse(text.data(), text.size());

    tinyxml2::XMLElement* root = (*doc)->RootElement();
    if (!root) {
        tsLog("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (!node) {
        // Once the last element has been moved, the next lookup finds an empty root and removes
        // the file; later lookups then end at the failed read.
        std::remove(s_xmlFilePath.c_str());
        return nullptr;
    }
    for (; node; node = node->NextSiblingElement())
        if (std::strcmp(node->Name(), key) == 0)
            return node;
    return nullptr;
}

void UserDefault::deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node)
{
    if (!doc)
        return;
    if (node && node->Parent()) {
        // This frees the node, so callers must take what they need from it first.
        node->Parent()->DeleteChild(node);
        tinyxml2::XMLPrinter printer;
        doc->Print(&printer);
        // CStrSize counts the closing NUL, which does not belong in the file.
        tsReplaceOwnFile(s_xmlFilePath, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1), nullptr);
    }
    delete doc;
}

} // namespace tessera
