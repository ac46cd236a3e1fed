// savedump: prints the game's save files as plain "key = value" lines, and
// checks the saves in a folder.
//
//   savedump FILE...
//   savedump FOLDER
//
// A save file is the text of a property list, or its compact form (that
// text compressed as a gzip stream, as the game stores a large file): both
// read alike. In a save file every key and every text value is base64 of AES-128-CBC
// ciphertext (the game's fixed key, also its IV) of the text filled up with
// zero bytes. A value that is a dictionary keeps its key in plain text; its
// own entries follow the same rules and print with "key." before them, so
// the board's "cellsprite_0" dictionary prints as "cellsprite_0.col = 3".
// Lines keep the file's order. Bytes that would break a line print escaped
// ("\n", "\\", "\xNN"). With more than one file, each starts with a
// "== FILE ==" line.
//
// A file's "digest" entry (the SHA-256 of its other entries, their keys in
// byte order, each text after its length) prints as "digest = <hex>" and is
// checked: "digest_check = matches|differs".
//
// A FOLDER (the game's writable folder, its "saves" folder or the folder
// of one save: one holding a place of the state and named by its number,
// or holding the manifest, when the number is the one its state holds)
// prints each save in it (a folder named by a number of at most nine digits
// holding a file of a save; nothing else there is a save), the newest
// first, judged by the game's own code (state/SavedGame.h), as
// "== save N ==" and the lines
//   <file> = sound|damaged|missing      every place of the state, then every
//                                       file the state names (with its digest)
//   state = file|copy|manifest|none     the first place of the state that is
//                                       sound: it reads, its digest matches
//                                       and it holds "saveNumber" N
//   whole = true|false                  the state is sound, every file it
//                                       names but the level records (which
//                                       the game takes from the newest save
//                                       where they are sound) is there with
//                                       that digest, and a game in progress
//                                       past its intro has its board and
//                                       flying scores stamped for its game
//                                       (the form of each star the game
//                                       reads too, with its art loaded)
//
// Exit status: 0 when every file read (for a FOLDER: when its newest save is
// whole), 1 when one did not, 2 for no file.

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/base64.h"
#include "state/SaveDigest.h"
#include "state/SaveFiles.h"
#include "state/SaveGenerations.h"
#include "state/SavedGame.h"

using namespace tessera;

namespace {

const unsigned char kKey[16] = {'Z', 'y', 'x', 'w', 'q', 't', 'r', 's', 'v', 'u', 'o', 'p', 'n', 'm', 'e', 'a'};

/** The plain text of one enciphered text: every whole block deciphered, cut at the first zero byte. */
std::string decipher(const std::string& text)
{
    if (text.size() > UINT_MAX / 2)
        return std::string();
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 4);
    unsigned int count = 0;
    tsBase64DecodeInto(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()),
                       bytes.data(), &count);
    const int whole = static_cast<int>(count - count % 16);
    if (whole == 0)
        return std::string();

    std::vector<unsigned char> plain(static_cast<size_t>(whole) + 16);
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int tail = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, kKey, kKey) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_DecryptUpdate(context.get(), plain.data(), &length, bytes.data(), whole) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &tail) != 1)
        return std::string();
    const auto* begin = reinterpret_cast<const char*>(plain.data());
    return std::string(begin, strnlen(begin, static_cast<size_t>(length + tail)));
}

/** The text with line feeds, backslashes and other control bytes escaped. */
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

/** The plain name of the file's digest entry, which holds its digest enciphered. */
const char kDigestName[] = "digest";
/** The places of a save's state, first to last: the state file, its copy, the manifest. */
const char* const kStatePlaces[][2] = {{"file", "variable_info_file.plist"},
                                       {"copy", "variable_info_file.plist.copy"},
                                       {"manifest", "manifest.plist"}};

/** Whether an entry of a file's top level is its digest. */
bool isDigestEntry(TSDictionary* dict, TSDictElement* element)
{
    return dict->getKeyType() != kDictKeyInt && decipher(element->getStringKey()) == kDigestName;
}

/** The digest of the file's entries but its digest's, as the game makes it. */
std::string digestOf(TSDictionary* file)
{
    std::string ownKey;
    if (file->getKeyType() != kDictKeyInt)
        for (TSDictElement* element = file->firstElement(); element && ownKey.empty();
             element = TSDictionary::nextElement(element))
            if (isDigestEntry(file, element))
                ownKey = element->getStringKey();
    return saveFileDigest(file, ownKey);
}

/** The digest the file carries, deciphered; empty when it has none. */
std::string carriedDigest(TSDictionary* file)
{
    if (file->getKeyType() == kDictKeyInt)
        return std::string();
    for (TSDictElement* element = file->firstElement(); element; element = TSDictionary::nextElement(element))
        if (isDigestEntry(file, element))
            if (auto* text = dynamic_cast<TSString*>(element->getObject()))
                return decipher(text->getString());
    return std::string();
}

void printDictionary(TSDictionary* dict, const std::string& prefix)
{
    const bool intKeys = dict->getKeyType() == kDictKeyInt;
    for (TSDictElement* element = dict->firstElement(); element; element = TSDictionary::nextElement(element)) {
        const std::string key = intKeys ? std::to_string(element->getIntKey()) : element->getStringKey();
        TSObject* value = element->getObject();
        if (auto* text = dynamic_cast<TSString*>(value)) {
            std::printf("%s%s = %s\n", prefix.c_str(), printable(decipher(key)).c_str(),
                        printable(decipher(text->getString())).c_str());
        } else if (auto* inner = dynamic_cast<TSDictionary*>(value)) {
            printDictionary(inner, prefix + printable(key) + ".");
        } else if (auto* array = dynamic_cast<TSArray*>(value)) {
            std::printf("%s%s = (array of %u, not save data)\n", prefix.c_str(), printable(key).c_str(),
                        array->count());
        }
    }
}

/** The path as the engine's reader takes it: relative paths are made absolute. */
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : path;
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/**
 * The save file at path as it is stored, text or compact, its digest entry
 * kept (released by the caller); null when it does not read.
 */
TSDictionary* readFile(const std::string& path)
{
    TSDictionary* file = SaveFiles::readStored(absolutePath(path));
    if (file)
        file->retain();
    return file;
}

/** The file's entries deciphered (its plain top-level texts), digest left out. */
std::map<std::string, std::string> plainTexts(TSDictionary* file)
{
    std::map<std::string, std::string> texts;
    if (file->getKeyType() == kDictKeyInt)
        return texts;
    for (TSDictElement* element = file->firstElement(); element; element = TSDictionary::nextElement(element))
        if (auto* text = dynamic_cast<TSString*>(element->getObject()))
            texts[decipher(element->getStringKey())] = decipher(text->getString());
    texts.erase(kDigestName);
    return texts;
}

/** What a file of a save is: "sound" (its digest is there and matches), "damaged" or "missing". */
std::string soundness(const std::string& path, TSDictionary** kept = nullptr)
{
    TSDictionary* file = readFile(path);
    if (!file)
        return access(path.c_str(), F_OK) == 0 ? "damaged" : "missing";
    const std::string carried = carriedDigest(file);
    const bool sound = !carried.empty() && carried == digestOf(file);
    if (sound && kept)
        *kept = file;
    else
        file->release();
    return sound ? "sound" : "damaged";
}

/** Checks one save (see the top of the file) with the game's own judgement, and prints it. */
SavedGame::Judgement checkSave(const std::string& folder, int number)
{
    std::printf("== save %d ==\n", number);
    const SavedGame::Judgement judgement = SavedGame::judge(folder, number);
    for (const auto& [name, verdict] : judgement.files) {
        const auto named = judgement.digests.find(name);
        if (named == judgement.digests.end())
            std::printf("%s = %s\n", printable(name).c_str(), verdict.c_str());
        else
            std::printf("%s = %s digest=%s\n", printable(name).c_str(), verdict.c_str(),
                        printable(named->second).c_str());
    }
    std::printf("state = %s\nwhole = %s\n", judgement.state.c_str(), judgement.whole ? "true" : "false");
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return judgement;
}

/** The save number the first sound place of the state in `folder` holds; 0 when none does. */
int heldNumber(const std::string& folder)
{
    for (const auto& place : kStatePlaces) {
        TSDictionary* file = nullptr;
        if (soundness(folder + place[1], &file) != "sound")
            continue;
        const int number = SaveGenerations::numberOf(plainTexts(file)["saveNumber"]);
        file->release();
        if (number > 0)
            return number;
    }
    return 0;
}

/** The saves in a folder (see the top of the file), newest first; exit status 0 when the newest is whole. */
int checkFolder(std::string folder)
{
    if (folder.back() != '/')
        folder += '/';
    if (isFolder(folder + "saves"))
        folder += "saves/";
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    const int named = SaveGenerations::numberOf(trimmed.substr(trimmed.find_last_of('/') + 1));
    std::vector<std::pair<int, std::string>> saves;
    bool oneSave = false;
    for (const auto& place : kStatePlaces)
        oneSave = oneSave || (access((folder + place[1]).c_str(), F_OK) == 0 &&
                              (named > 0 || std::string(place[0]) == "manifest"));
    if (oneSave) {
        // The folder of one save: named by its number, else (a save copied
        // elsewhere) the one its state holds.
        saves.emplace_back(named > 0 ? named : heldNumber(folder), folder);
    } else if (DIR* dir = opendir(folder.c_str())) {
        // As the game lists them: a folder named by a number that holds a
        // file of a save; what else stands there is no save.
        while (dirent* entry = readdir(dir)) {
            const int number = SaveGenerations::numberOf(entry->d_name);
            const std::string at = folder + entry->d_name + "/";
            if (number > 0 && isFolder(at) && SavedGame::holdsSaveFile(at))
                saves.emplace_back(number, at);
        }
        closedir(dir);
    }
    std::sort(saves.begin(), saves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    bool newestWhole = false;
    for (size_t i = 0; i < saves.size(); ++i) {
        if (i > 0)
            std::printf("\n");
        const bool whole = checkSave(saves[i].second, saves[i].first).whole;
        if (i == 0)
            newestWhole = whole;
    }
    if (saves.empty())
        std::fprintf(stderr, "savedump: %s holds no save\n", folder.c_str());
    return newestWhole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s FILE... | FOLDER\nprints the game's save files as plain key = value lines, or "
                     "checks the saves in a folder\n",
                     argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argc > 2)
            std::printf("%s== %s ==\n", i > 1 ? "\n" : "", argv[i]);
        if (isFolder(argv[i])) {
            status = std::max(status, checkFolder(argv[i]));
            continue;
        }
        TSDictionary* file = readFile(argv[i]);
        if (!file) {
            std::fprintf(stderr, "%s: %s does not read as a save file\n", argv[0], argv[i]);
            status = 1;
            continue;
        }
        printDictionary(file, std::string());
        const std::string carried = carriedDigest(file);
        if (!carried.empty())
            std::printf("digest_check = %s\n", carried == digestOf(file) ? "matches" : "differs");
        file->release();
    }
    return status;
}
