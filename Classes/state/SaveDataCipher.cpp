#include "state/SaveDataCipher.h"

#include <openssl/evp.h>

// libb64's C header declares its functions without C linkage.
extern "C" {
#include <b64/cencode.h>
}

#include <climits>
#include <cstring>
#include <vector>

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "files/base64.h"
#include "platform/TSCommon.h"

using namespace tessera;

const char kSaveDataKey[] = "Zyxwqtrsvuopnmea";
static_assert(sizeof kSaveDataKey == kSaveDataBlockSize + 1, "the save-data key is one AES-128 key");

namespace {

/**
 * One thread's AES-128-CBC context, made on first use and reused for every
 * text: a save enciphers thousands of short texts, and setting a context up
 * costs more than enciphering one of them. Padding is off (the zero filling
 * is ours), and key and IV are set afresh for every text.
 */
class CbcContext {
public:
    static CbcContext& local()
    {
        thread_local CbcContext s_context;
        return s_context;
    }

    CbcContext() : m_cipher(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr)), m_context(EVP_CIPHER_CTX_new()) {}
    ~CbcContext()
    {
        EVP_CIPHER_CTX_free(m_context);
        EVP_CIPHER_free(m_cipher);
    }
    CbcContext(const CbcContext&) = delete;
    CbcContext& operator=(const CbcContext&) = delete;

    bool start(bool encrypt, const unsigned char* key, const unsigned char* iv)
    {
        return m_cipher && m_context &&
               EVP_CipherInit_ex2(m_context, m_cipher, key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(m_context, 0) == 1;
    }

    /** Runs whole blocks through the cipher, chaining on from the previous call. */
    bool blocks(const unsigned char* in, size_t length, unsigned char* out)
    {
        while (length > 0) {
            // EVP takes int lengths: feed very long inputs in whole-block pieces.
            const size_t piece = length > kMaxPiece ? kMaxPiece : length;
            int written = 0;
            if (EVP_CipherUpdate(m_context, out, &written, in, static_cast<int>(piece)) != 1 ||
                static_cast<size_t>(written) != piece)
                return false;
            in += piece;
            out += piece;
            length -= piece;
        }
        return true;
    }

private:
    static constexpr size_t kMaxPiece = (INT_MAX / kSaveDataBlockSize) * kSaveDataBlockSize;

    EVP_CIPHER* m_cipher;
    EVP_CIPHER_CTX* m_context;
};

/** The first 16 bytes of key, filled with zero bytes when it is shorter. */
struct BlockKey {
    explicit BlockKey(const std::string& key)
    {
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, key.data(), key.size() < sizeof bytes ? key.size() : sizeof bytes);
    }
    unsigned char bytes[kSaveDataBlockSize];
};

/** Applies `code` to every string entry of dict; other values are left out. */
TSDictionary* transformDictionary(TSDictionary* dict, std::string (*code)(const std::string&, const std::string&))
{
    TSDictionary* result = TSDictionary::create();
    const std::string key(kSaveDataKey);
    for (TSDictElement* element = dict ? dict->firstElement() : nullptr; element;
         element = TSDictionary::nextElement(element)) {
        const auto* value = dynamic_cast<const TSString*>(element->getObject());
        if (!value)
            continue;
        const std::string plainKey =
            dict->getKeyType() == kDictKeyInt ? std::to_string(element->getIntKey()) : element->getStringKey();
        result->setObject(TSString::create(code(value->getString(), key)), code(plainKey, key));
    }
    return result;
}

} // namespace

size_t aesEncryptCbc(const unsigned char* data, size_t length, unsigned char* out, const unsigned char* key,
                     int keyLength, const unsigned char* iv)
{
    if (!out || !key || !iv || keyLength != static_cast<int>(kSaveDataBlockSize) || (length > 0 && !data))
        return 0;
    // The whole blocks go straight through; the tail and its zero filling
    // make the last block.
    const size_t whole = length / kSaveDataBlockSize * kSaveDataBlockSize;
    unsigned char last[kSaveDataBlockSize] = {};
    if (length > whole)
        std::memcpy(last, data + whole, length - whole);
    CbcContext& cbc = CbcContext::local();
    if (!cbc.start(true, key, iv) || !cbc.blocks(data, whole, out) || !cbc.blocks(last, sizeof last, out + whole))
        return 0;
    return whole + sizeof last;
}

size_t aesDecryptCbc(const unsigned char* data, size_t length, unsigned char* out, const unsigned char* key,
                     int keyLength, const unsigned char* iv)
{
    if (!data || !out || !key || !iv || keyLength != static_cast<int>(kSaveDataBlockSize))
        return 0;
    const size_t whole = length / kSaveDataBlockSize * kSaveDataBlockSize;
    CbcContext& cbc = CbcContext::local();
    if (whole == 0 || !cbc.start(false, key, iv) || !cbc.blocks(data, whole, out))
        return 0;
    return whole;
}

std::string base64EncodeBytes(const unsigned char* data, size_t length)
{
    if (!data || length == 0 || length > static_cast<size_t>(INT_MAX) / 2)
        return std::string();
    // Four characters per three bytes, a line feed per 72 characters, the
    // closing line feed.
    const size_t characters = (length + 2) / 3 * 4;
    std::string text(characters + characters / 72 + 2, '\0');
    base64_encodestate state;
    base64_init_encodestate(&state);
    int written =
        base64_encode_block(reinterpret_cast<const char*>(data), static_cast<int>(length), &text[0], &state);
    written += base64_encode_blockend(&text[static_cast<size_t>(written)], &state);
    text.resize(static_cast<size_t>(written));
    return text;
}

size_t base64DecodeToBuffer(const std::string& text, unsigned char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    std::memset(out, 0, outSize);
    if (text.size() > UINT_MAX)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto inLength = static_cast<unsigned int>(text.size());
    unsigned int decoded = 0;
    if (outSize >= base64DecodedCapacity(text.size())) {
        tsBase64DecodeInto(in, inLength, out, &decoded);
        return decoded;
    }
    // A buffer too small for the whole text keeps its first outSize - 1 bytes.
    std::vector<unsigned char> whole(base64DecodedCapacity(text.size()));
    tsBase64DecodeInto(in, inLength, whole.data(), &decoded);
    const size_t kept = decoded < outSize - 1 ? decoded : outSize - 1;
    std::memcpy(out, whole.data(), kept);
    return kept;
}

std::string encodeString(const std::string& text, const std::string& key)
{
    const BlockKey blockKey(key);
    std::vector<unsigned char> cipher(paddedCipherLength(text.size()));
    const size_t length = aesEncryptCbc(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                        cipher.data(), blockKey.bytes, kSaveDataBlockSize, blockKey.bytes);
    if (length == 0) {
        tsLog("save data: a text of %zu bytes could not be enciphered", text.size());
        return std::string();
    }
    return base64EncodeBytes(cipher.data(), length);
}

std::string decodeString(const std::string& text, const std::string& key)
{
    const BlockKey blockKey(key);
    std::vector<unsigned char> buffer(base64DecodedCapacity(text.size()));
    const size_t decoded = base64DecodeToBuffer(text, buffer.data(), buffer.size());
    const size_t plain =
        aesDecryptCbc(buffer.data(), decoded, buffer.data(), blockKey.bytes, kSaveDataBlockSize, blockKey.bytes);
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    const void* zero = std::memchr(begin, 0, plain);
    return std::string(begin, zero ? static_cast<const char*>(zero) - begin : static_cast<ptrdiff_t>(plain));
}

TSDictionary* encodeDictionary(TSDictionary* dict)
{
    return transformDictionary(dict, encodeString);
}

TSDictionary* decodeDictionary(TSDictionary* dict)
{
    return transformDictionary(dict, decodeString);
}
