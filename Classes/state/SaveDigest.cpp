/*
 * Turns a tree of dictionaries, arrays and strings into one flat byte stream and hashes it with
 * SHA-256. The public function owns the hash context and passes it down; the dictionary and object
 * helpers call each other, one level deeper each time, and append to that context. The order of
 * the feeds is therefore part of the result: changing a tag, a count or the sort gives other
 * digests, and those already stored in files no longer match.
 */
#include "state/SaveDigest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

/** Feeds a length, then the bytes. */
void feed(EVP_MD_CTX* context, const std::string& bytes)
{
    const uint64_t length = bytes.size();
    unsigned char size[8];
    // Lowest byte first whatever the machine's byte order: 258 gives 2, 1, then six zeros. The
    // length keeps "ab", "c" apart from "a", "bc".
    for (int i = 0; i < 8; ++i)
        size[i] = static_cast<unsigned char>(length >> (8 * i));
    EVP_DigestUpdate(context, size, sizeof size);
    EVP_DigestUpdate(context, bytes.data(), bytes.size());
}

void feedObject(EVP_MD_CTX* context, TSObject* object, int depth);

/** Feeds the entries in the order of their keys, leaving out `skipped` when it is not empty. */
void feedDictionary(EVP_MD_CTX* context, TSDictionary* dict, const std::string& skipped, int depth)
{
    std::vector<std::pair<std::string, TSObject*>> entries;
    const bool intKeys = dict->getKeyType() == kDictKeyInt;
    for (TSDictElement* element = dict->firstElement(); element; element = TSDictionary::nextElement(element)) {
        std::string key = intKeys ? std::to_string(element->getIntKey()) : element->getStringKey();
        if (skipped.empty() || key != skipped)
            entries.emplace_back(std::move(key), element->getObject());
    }
    // Compares keys as text, integer ones too, so "10" comes before "9".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    feed(context, "d" + std::to_string(entries.size()));
    for (const auto& [key, value] : entries) {
        feed(context, key);
        feedObject(context, value, depth + 1);
    }
}

void feedObject(EVP_MD_CTX* context, TSObject* object, int depth)
{
    // What a property list holds is bounded by the reader; the depth is a guard only.
    if (depth > 64) {
        feed(context, "deep");
    } else if (auto* text = dynamic_cast<TSString*>(object)) {
        feed(context, "s");
        feed(context, text->getString());
    } else if (auto* dict = dynamic_cast<TSDictionary*>(object)) {
        feedDictionary(context, dict, std::string(), depth);
    } else if (auto* array = dynamic_cast<TSArray*>(object)) {
        feed(context, "a" + std::to_string(array->count()));
        for (TSObject* item : *array)
            feedObject(context, item, depth + 1);
    } else {
        // A null object ends here too, since each cast of it gives null.
        feed(context, "o");
    }
}

} // namespace

std::string saveFileDigest(TSDictionary* file, const std::string& ownKey)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::string();
    // The file must not be null: its key type is read at once. Nested dictionaries get an empty
    // skipped key, so they keep an entry named like ownKey.
    feedDictionary(context.get(), file, ownKey, 0);
    if (EVP_DigestFinal_ex(context.get(), sum, &length) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0x2f becomes "2f".
        hex += kHex[sum[i] >> 4];
        hex += kHex[sum[i] & 15];
    }
    return hex;
}
