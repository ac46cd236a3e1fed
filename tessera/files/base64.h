#ifndef TESSERA_SUPPORT_BASE64_H
#define TESSERA_SUPPORT_BASE64_H

namespace tessera {

/**
 * Decodes base64 text (standard alphabet) into the caller's buffer, which must
 * hold at least inLength * 3 / 4 + 1 bytes. Characters outside the alphabet
 * (line breaks, spaces) are skipped; the first "=" ends the input; digits
 * pending without a closing "=" are dropped. *outLength is the number of
 * bytes written. Returns the error count: 1 when the text ends in a single
 * digit before "=", else 0.
 */
int tsBase64DecodeInto(const unsigned char* in, unsigned int inLength, unsigned char* out,
                       unsigned int* outLength);

/**
 * Decodes base64 text into a new buffer (released with delete[]) and returns
 * the number of bytes. A malformed ending gives 0 and a null buffer.
 */
int tsBase64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

} // namespace tessera

#endif
