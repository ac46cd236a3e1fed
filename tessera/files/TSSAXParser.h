#ifndef TESSERA_PLATFORM_TSSAXPARSER_H
#define TESSERA_PLATFORM_TSSAXPARSER_H

namespace tessera {

/**
 * Receives the events of SaxParser. Every string belongs to the parser and is
 * valid only during the call.
 */
class TSSAXDelegator {
public:
    virtual ~TSSAXDelegator() = default;
    /** atts: name, value, name, value, ..., null, in document order. */
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    /** A text node (CDATA included) and its length in bytes. */
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

/**
 * Event-style XML reading: the document is parsed whole, then walked in
 * document order, reporting element starts with their attributes, element ends
 * and texts to the delegator. Declarations and comments give no events.
 */
class SaxParser {
public:
    SaxParser();
    ~SaxParser();

    /** The encoding is not used: documents are read as UTF-8. */
    bool init(const char* encoding);
    void setDelegator(TSSAXDelegator* delegator);
    TSSAXDelegator* getDelegator() const { return m_delegator; }

    /** Parses the bytes and reports their events. */
    bool parse(const char* xmlData, unsigned int dataLength);
    /** Reads the file (through the search paths) and parses it; false when unreadable or empty. */
    bool parse(const char* fileName);

private:
    TSSAXDelegator* m_delegator;
};

} // namespace tessera

#endif
