// savedump: prints the game's save files as plain "key = value" lines.
//
//   savedump FILE...
//
// In a save file every key and every text value is base64 of AES-128-CBC
// ciphertext (the game's fixed key, also its IV) of the text filled up with
// zero bytes. A value that is a dictionary keeps its key in plain text; its
// own entries follow the same rules and print with "key." before them, so
// the board's "cellsprite_0" dictionary prints as "cellsprite_0.col = 3".
// Lines keep the file's order. Bytes that would break a line print escaped
// ("\n", "\\", "\xNN"). With more than one file, each starts with a
// "== FILE ==" line.
//
// Exit status: 0 when every file read, 1 when one did not, 2 for no file.

#include <openssl/evp.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/base64.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\nprints the game's save files as plain key = value lines\n",
                     argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argc > 2)
            std::printf("%s== %s ==\n", i > 1 ? "\n" : "", argv[i]);
        TSDictionary* file = TSDictionary::createWithContentsOfFile(absolutePath(argv[i]).c_str());
        if (!file) {
            std::fprintf(stderr, "%s: %s does not read as a property-list dictionary\n", argv[0], argv[i]);
            status = 1;
            continue;
        }
        printDictionary(file, std::string());
        file->release();
    }
    return status;
}
