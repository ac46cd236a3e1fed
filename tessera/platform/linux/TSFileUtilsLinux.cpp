#include "platform/linux/TSFileUtilsLinux.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <tinyxml2.h>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "platform/TSCommon.h"

namespace tessera {

// ---------------------------------------------------------------------------
// Locations

namespace {

struct Locations {
    std::mutex mutex;
    std::string resourceRoot;
    std::string writablePath;
    std::string cachesPath;
    std::string applicationName;
    /** The held writable folder's access path, "/proc/self/fd/<n>/" (empty: none held), and its name, both ending with '/'. */
    std::string heldAccess;
    std::string heldName;
};

Locations& locations()
{
    static Locations* s_locations = new Locations(); // lives for the whole process
    return *s_locations;
}

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeDirectory()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::string();
}

/** Makes every missing folder of the path (like mkdir -p). */
void makeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string applicationName()
{
    {
        std::lock_guard<std::mutex> lock(locations().mutex);
        if (!locations().applicationName.empty())
            return locations().applicationName;
    }
    const std::string exe = executablePath();
    const size_t slash = exe.find_last_of('/');
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    return name.empty() ? std::string("tessera") : name;
}

/** The set folder, else the environment's, else the XDG base folder (absolute only) + <app>. */
std::string userFolder(std::string Locations::*member, const char* overrideVariable, const char* xdgVariable,
                       const char* homeRelative)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(locations().mutex);
        path = locations().*member;
    }
    if (path.empty())
        path = environment(overrideVariable);
    if (path.empty()) {
        std::string base = environment(xdgVariable);
        if (base.empty() || base[0] != '/') {
            const std::string home = homeDirectory();
            base = home.empty() ? std::string("/tmp") : home + "/" + homeRelative;
        }
        path = withSlash(base) + applicationName();
    }
    path = withSlash(path);
    if (!isDirectory(path))
        makeDirectories(path);
    return path;
}

std::string writableFolderByName()
{
    return userFolder(&Locations::writablePath, "TESSERA_WRITABLE_PATH", "XDG_DATA_HOME", ".local/share");
}

} // namespace

void TSFileUtilsLinux::setResourceRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(locations().mutex);
    locations().resourceRoot = path;
}

void TSFileUtilsLinux::setWritablePath(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(locations().mutex);
        locations().writablePath = path;
    }
    holdWritableFolder(-1, nullptr);
}

bool TSFileUtilsLinux::holdWritableFolder(int folder, std::string* error)
{
    if (folder < 0) {
        std::lock_guard<std::mutex> lock(locations().mutex);
        locations().heldAccess.clear();
        locations().heldName.clear();
        return true;
    }
    const std::string name = writableFolderByName();
    const std::string access = "/proc/self/fd/" + std::to_string(folder) + "/";
    // The system resolves the access path through the descriptor; without
    // /proc (not mounted) it leads nowhere, or elsewhere.
    struct stat held;
    struct stat reached;
    if (fstat(folder, &held) != 0 || !S_ISDIR(held.st_mode) || stat(access.c_str(), &reached) != 0 ||
        held.st_dev != reached.st_dev || held.st_ino != reached.st_ino) {
        if (error)
            *error = access + " does not lead to the folder held (is /proc mounted?)";
        return false;
    }
    std::lock_guard<std::mutex> lock(locations().mutex);
    locations().heldAccess = access;
    locations().heldName = name;
    return true;
}

std::string TSFileUtilsLinux::shownPath(const std::string& text)
{
    std::lock_guard<std::mutex> lock(locations().mutex);
    if (locations().heldAccess.empty())
        return text;
    // Both without their last '/': the folder itself is named too.
    const std::string access = locations().heldAccess.substr(0, locations().heldAccess.size() - 1);
    const std::string name = locations().heldName.substr(0, locations().heldName.size() - 1);
    std::string shown;
    size_t done = 0;
    for (size_t at = text.find(access); at != std::string::npos; at = text.find(access, at + 1)) {
        // Not the start of another descriptor's number.
        const size_t end = at + access.size();
        if (end < text.size() && text[end] >= '0' && text[end] <= '9')
            continue;
        shown.append(text, done, at - done).append(name);
        done = end;
    }
    return done == 0 ? text : shown.append(text, done, std::string::npos);
}

void TSFileUtilsLinux::setCachesPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(locations().mutex);
    locations().cachesPath = path;
}

void TSFileUtilsLinux::setApplicationName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(locations().mutex);
    locations().applicationName = name;
}

std::string TSFileUtilsLinux::getResourceRoot()
{
    std::string root;
    {
        std::lock_guard<std::mutex> lock(locations().mutex);
        root = locations().resourceRoot;
    }
    if (root.empty())
        root = environment("TESSERA_RESOURCE_ROOT");
    if (root.empty()) {
        const std::string exe = executablePath();
        const size_t slash = exe.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string folder = exe.substr(0, slash + 1);
            if (isDirectory(folder + "Resources"))
                root = folder + "Resources";
            else if (isDirectory(folder + "resources"))
                root = folder + "resources";
        }
    }
    if (root.empty())
        return root;
    // An absolute root keeps resolved paths absolute, which worker threads rely on.
    if (root[0] != '/') {
        char resolved[PATH_MAX];
        if (realpath(root.c_str(), resolved))
            root = resolved;
    }
    return withSlash(root);
}

std::string TSFileUtilsLinux::getCachesPath()
{
    return userFolder(&Locations::cachesPath, "TESSERA_CACHES_PATH", "XDG_CACHE_HOME", ".cache");
}

std::string TSFileUtilsLinux::getWritablePath()
{
    {
        std::lock_guard<std::mutex> lock(locations().mutex);
        if (!locations().heldAccess.empty())
            return locations().heldAccess;
    }
    return writableFolderByName();
}

// ---------------------------------------------------------------------------
// The instance and lookups

TSFileUtils* TSFileUtils::sharedFileUtils()
{
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new TSFileUtilsLinux();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

TSFileUtilsLinux::TSFileUtilsLinux() = default;

bool TSFileUtilsLinux::isAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool TSFileUtilsLinux::isFileExist(const std::string& filePath)
{
    if (filePath.empty())
        return false;
    if (isAbsolutePath(filePath))
        return isRegularFile(filePath);
    return isRegularFile(getResourceRoot() + filePath);
}

std::string TSFileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                                 const std::string& fileName)
{
    std::string path = isAbsolutePath(directory) ? directory + fileName : getResourceRoot() + directory + fileName;
    return isRegularFile(path) ? path : std::string();
}

// ---------------------------------------------------------------------------
// Atomic writes

namespace {

// Marks the temporary files of the atomic writes: a name no one else gives a
// file, so that what a write cut short leaves is known from anything else.
const char kTemporaryMark[] = ".tessera-partial-";
// The letters or digits after the mark: temporaryPathFor's own, and
// mkstemp's (also those of the saves' folders of earlier releases).
constexpr size_t kUniqueLength = 10;
constexpr size_t kMkstempLength = 6;
// What earlier releases put after the mark of a backup's second name.
const char kEarlierLinkUnique[] = "link";

/** What follows the mark of a temporary name ("" when the name has no mark, or nothing before it). */
std::string uniqueOf(const std::string& name)
{
    const size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2)
        return "";
    return name.substr(mark + sizeof kTemporaryMark - 1);
}

/** Whether `unique` is `length` letters or digits. */
bool isPlainUnique(const std::string& unique, size_t length)
{
    return unique.size() == length && std::all_of(unique.begin(), unique.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

/** Whether `unique` is what the writers put after the mark: temporaryPathFor's, or mkstemp's. */
bool isWritersUnique(const std::string& unique)
{
    return isPlainUnique(unique, kUniqueLength) || isPlainUnique(unique, kMkstempLength);
}

} // namespace

std::string TSFileUtilsLinux::temporaryPathFor(const std::string& path, const std::string& unique)
{
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + kTemporaryMark + unique;
}

std::string TSFileUtilsLinux::temporaryPathFor(const std::string& path)
{
    static std::atomic<unsigned long long> s_calls{0};
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long value =
        (static_cast<unsigned long long>(getpid()) << 40) ^ now ^ (s_calls.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string unique;
    for (size_t i = 0; i < kUniqueLength; ++i, value /= 62)
        unique += kDigits[value % 62];
    return temporaryPathFor(path, unique);
}

bool TSFileUtilsLinux::isTemporaryName(const std::string& name)
{
    const std::string unique = uniqueOf(name);
    return isWritersUnique(unique) || unique == kEarlierLinkUnique;
}

bool TSFileUtilsLinux::isTemporaryFolderName(const std::string& name)
{
    // ".<number>.": a save's number, 1 to 9 digits without a leading zero.
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark < 2 || mark > 10 || name[1] == '0' ||
        !std::all_of(name.begin() + 1, name.begin() + static_cast<std::ptrdiff_t>(mark),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return isWritersUnique(uniqueOf(name));
}

bool TSFileUtilsLinux::writeDataAtomically(const std::string& path, const char* data, size_t size)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || (size > 0 && !data))
        return false;

    std::string temporary = temporaryPathFor(path, "XXXXXX");
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return false;

    // Keep the permissions of the file being replaced.
    struct stat info;
    mode_t mode = 0644;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        mode = info.st_mode & 07777;
    bool ok = fchmod(fd, mode) == 0;

    size_t done = 0;
    while (ok && done < size) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            ok = false;
        else
            done += static_cast<size_t>(wrote);
    }
    if (ok && fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable. Some file systems cannot sync a folder;
    // the data is in place either way.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Property lists
//
// XML property lists, version 1.0. dict, array and string become TSDictionary,
// TSArray and TSString; integer and real the text of the element; true and
// false "1" and "0"; data, date and anything else are skipped. Texts are kept
// byte for byte: the document is parsed with white space preserved, and the
// writer escapes what an XML reader would otherwise normalise or drop
// (carriage returns, control characters, white-space-only texts). A text the
// format cannot hold (a NUL byte) makes the write fail instead of changing.

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLPrinter;
using tinyxml2::XMLText;

/** Deepest container nesting (the root included) that the XML reader accepts back. */
constexpr int kMaxPlistNesting = TINYXML2_MAX_ELEMENT_DEPTH - 4;

void appendElementText(const XMLElement* element, std::string& text)
{
    text.clear();
    for (const XMLNode* node = element->FirstChild(); node; node = node->NextSibling())
        if (const XMLText* part = node->ToText())
            text += part->Value();
}

bool named(const XMLElement* element, const char* name)
{
    return std::strcmp(element->Name(), name) == 0;
}

TSObject* createPlistObject(const XMLElement* element, std::string& scratch);

TSDictionary* createPlistDictionary(const XMLElement* element, std::string& scratch)
{
    auto* dict = new TSDictionary();
    const XMLElement* child = element->FirstChildElement();
    while (child) {
        if (!named(child, "key")) { // a value without a key
            child = child->NextSiblingElement();
            continue;
        }
        const XMLElement* value = child->NextSiblingElement();
        if (!value)
            break;
        if (named(value, "key")) { // a key without a value
            child = value;
            continue;
        }
        std::string key;
        appendElementText(child, key);
        if (TSObject* object = createPlistObject(value, scratch)) {
            dict->setObject(object, key);
            object->release();
        }
        child = value->NextSiblingElement();
    }
    return dict;
}

TSArray* createPlistArray(const XMLElement* element, std::string& scratch)
{
    auto* array = new TSArray();
    array->init();
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (TSObject* object = createPlistObject(child, scratch)) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

TSObject* createPlistObject(const XMLElement* element, std::string& scratch)
{
    const char* name = element->Name();
    switch (name[0]) {
    case 'd':
        if (named(element, "dict"))
            return createPlistDictionary(element, scratch);
        break;
    case 'a':
        if (named(element, "array"))
            return createPlistArray(element, scratch);
        break;
    case 's':
    case 'i':
    case 'r':
        if (named(element, "string") || named(element, "integer") || named(element, "real")) {
            // The common case, one text node, needs no copy into the scratch.
            const XMLNode* first = element->FirstChild();
            if (first && !first->NextSibling() && first->ToText())
                return new TSString(first->Value());
            appendElementText(element, scratch);
            return new TSString(scratch);
        }
        break;
    case 't':
        if (named(element, "true"))
            return new TSString("1");
        break;
    case 'f':
        if (named(element, "false"))
            return new TSString("0");
        break;
    default:
        break;
    }
    return nullptr;
}

/**
 * Parses a property list's text into doc and returns its top-level value
 * element, or null (malformed: with a log line naming the list `name`).
 */
const XMLElement* parsePlistRoot(const char* text, size_t size, const std::string& name, XMLDocument& doc)
{
    if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        tsLog("property list %s is malformed: %s", name.c_str(), doc.ErrorStr());
        return nullptr;
    }
    const XMLElement* root = doc.RootElement();
    if (root && named(root, "plist"))
        root = root->FirstChildElement();
    if (!root) {
        tsLog("property list %s holds no value", name.c_str());
        return nullptr;
    }
    return root;
}

/**
 * Parses the file into doc and returns its top-level value element, or null
 * (missing file: silently; malformed file: with a log line).
 */
const XMLElement* loadPlistRoot(TSFileUtils* utils, const std::string& fileName, XMLDocument& doc)
{
    const std::string fullPath = utils->fullPathForFilename(fileName.c_str());
    unsigned long size = 0;
    unsigned char* data = utils->getFileData(fullPath.c_str(), "rb", &size);
    if (!data)
        return nullptr;
    const XMLElement* root = parsePlistRoot(reinterpret_cast<const char*>(data), size, fullPath, doc);
    delete[] data;
    return root;
}

/** The dictionary of a top-level value element (a new one), or null (logged) when it is another value. */
TSDictionary* createRootDictionary(const XMLElement* root, const std::string& name)
{
    if (!root)
        return nullptr;
    if (!named(root, "dict")) {
        tsLog("property list %s does not hold a dictionary", name.c_str());
        return nullptr;
    }
    std::string scratch;
    return createPlistDictionary(root, scratch);
}

/**
 * Writes a property-list document through tinyxml2's printer with our own
 * escaping. What it writes reads back equal; what cannot be written (a NUL
 * byte in a text or key, nesting deeper than the reader accepts) makes write
 * fail and names the entry in failedKey and the reason in failure.
 */
class PlistWriter {
public:
    PlistWriter()
    {
        // A document without entity processing makes the printer pass texts
        // through unchanged; escapeText does the escaping instead.
        XMLDocument verbatim(false);
        m_printer.VisitEnter(verbatim);
    }

    bool write(TSDictionary* dict)
    {
        m_printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
        m_printer.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
        m_printer.OpenElement("plist");
        m_printer.PushAttribute("version", "1.0");
        const bool ok = writeDictionary(dict, 1);
        m_printer.CloseElement();
        return ok;
    }

    const char* text() const { return m_printer.CStr(); }
    size_t size() const { return static_cast<size_t>(m_printer.CStrSize() - 1); }
    /** The path of the entry that could not be written ("outer/inner/[2]"), empty for the root. */
    const std::string& failedKey() const { return m_failedKey; }
    const char* failure() const { return m_failure; }

private:
    bool fail(const char* reason)
    {
        m_failure = reason;
        return false;
    }

    /** Puts `part` in front of the failed entry's path while the failure unwinds. */
    void prependToFailedKey(const std::string& part)
    {
        m_failedKey = m_failedKey.empty() ? part : part + "/" + m_failedKey;
    }

    bool pushText(const char* name, const std::string& text)
    {
        // The printer and the reader stop at a NUL: no form of it reads back.
        if (text.find('\0') != std::string::npos)
            return fail("holds a NUL byte");
        escapeText(text);
        m_printer.OpenElement(name);
        m_printer.PushText(m_escaped.c_str());
        m_printer.CloseElement();
        return true;
    }

    /** White space as the reader sees it (it drops texts made only of it). */
    static bool isReaderSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    void escapeText(const std::string& text)
    {
        bool blank = true;
        for (const char c : text)
            if (!isReaderSpace(c)) {
                blank = false;
                break;
            }
        // A reader drops texts made only of white space, and turns every
        // carriage return into a line feed: character references survive
        // both. Control characters other than tab and line feed are always
        // written as references, which the reader turns back into the byte.
        m_escaped.clear();
        for (const char c : text) {
            switch (c) {
            case '&':
                m_escaped += "&amp;";
                break;
            case '<':
                m_escaped += "&lt;";
                break;
            case '>':
                m_escaped += "&gt;";
                break;
            case ' ':
                m_escaped += blank ? "&#32;" : " ";
                break;
            case '\t':
                m_escaped += blank ? "&#9;" : "\t";
                break;
            case '\n':
                m_escaped += blank ? "&#10;" : "\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    m_escaped += "&#";
                    m_escaped += std::to_string(static_cast<int>(c));
                    m_escaped += ';';
                } else {
                    m_escaped += c;
                }
                break;
            }
        }
    }

    bool writeObject(TSObject* object, int depth)
    {
        if (auto* string = dynamic_cast<TSString*>(object))
            return pushText("string", string->getString());
        if (auto* dict = dynamic_cast<TSDictionary*>(object))
            return writeDictionary(dict, depth);
        if (auto* array = dynamic_cast<TSArray*>(object))
            return writeArray(array, depth);
        return true; // other objects are not written
    }

    bool writeDictionary(TSDictionary* dict, int depth)
    {
        if (depth > kMaxPlistNesting)
            return fail("nests too deeply");
        m_printer.OpenElement("dict");
        const bool intKeys = dict->getKeyType() == kDictKeyInt;
        for (TSDictElement* element = dict->firstElement(); element;
             element = TSDictionary::nextElement(element)) {
            TSObject* object = element->getObject();
            if (!dynamic_cast<TSString*>(object) && !dynamic_cast<TSDictionary*>(object) &&
                !dynamic_cast<TSArray*>(object))
                continue;
            const std::string key = intKeys ? std::to_string(element->getIntKey()) : element->getStringKey();
            if (!pushText("key", key) || !writeObject(object, depth + 1)) {
                prependToFailedKey(key);
                return false;
            }
        }
        m_printer.CloseElement();
        return true;
    }

    bool writeArray(TSArray* array, int depth)
    {
        if (depth > kMaxPlistNesting)
            return fail("nests too deeply");
        m_printer.OpenElement("array");
        unsigned index = 0;
        for (TSObject* object : *array) {
            if (!object)
                break;
            if (!writeObject(object, depth + 1)) {
                prependToFailedKey("[" + std::to_string(index) + "]");
                return false;
            }
            ++index;
        }
        m_printer.CloseElement();
        return true;
    }

    XMLPrinter m_printer;
    std::string m_escaped;
    std::string m_failedKey;
    const char* m_failure = "";
};

} // namespace

TSDictionary* TSFileUtilsLinux::createTSDictionaryWithContentsOfFile(const std::string& fileName)
{
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    return createRootDictionary(loadPlistRoot(this, fileName, doc), fileName);
}

TSDictionary* TSFileUtilsLinux::dictionaryWithPlistText(const std::string& text, const std::string& name)
{
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    TSDictionary* dict = createRootDictionary(parsePlistRoot(text.data(), text.size(), name, doc), name);
    if (dict)
        dict->autorelease();
    return dict;
}

TSArray* TSFileUtilsLinux::createTSArrayWithContentsOfFile(const std::string& fileName)
{
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* root = loadPlistRoot(this, fileName, doc);
    std::string scratch;
    if (root && named(root, "array"))
        return createPlistArray(root, scratch);
    if (root)
        tsLog("property list %s does not hold an array", fileName.c_str());
    auto* empty = new TSArray();
    empty->init();
    return empty;
}

bool TSFileUtilsLinux::plistText(TSDictionary* dict, std::string& text, std::string* failure)
{
    if (!dict)
        return false;
    PlistWriter writer;
    if (!writer.write(dict)) {
        if (failure)
            *failure = std::string("the entry \"") + writer.failedKey().c_str() + "\" " + writer.failure();
        return false;
    }
    text.assign(writer.text(), writer.size());
    return true;
}

bool TSFileUtilsLinux::writeToFile(TSDictionary* dict, const std::string& fullPath)
{
    if (!dict || fullPath.empty())
        return false;
    std::string text;
    std::string failure;
    if (!plistText(dict, text, &failure)) {
        // Nothing is written rather than a file that reads back different.
        tsLog("property list %s not written: %s", fullPath.c_str(), failure.c_str());
        return false;
    }
    return writeDataAtomically(fullPath, text.data(), text.size());
}

} // namespace tessera
