#include "shell/NetworkSetUp.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "base/Journal.h"
#include "base/MainThreadQueue.h"
#include "base/ShellOptions.h"
#include "base/platformFiles.h"
#include "network/TSHttpClient.h"

using namespace tessera::extension;

namespace {

const char* methodName(HttpRequestType type)
{
    static const char* const kNames[] = {"GET", "POST", "PUT", "DELETE"};
    return type >= kHttpGet && type <= kHttpDelete ? kNames[type] : "UNKNOWN";
}

class JournalObserver : public TSHttpClientObserver {
public:
    void requestSent(TSHttpRequest* request) override
    {
        m_used = true;
        Journal::sharedJournal()->write("http", "request",
                                        {{"method", methodName(request->getRequestType())},
                                         {"url", request->getUrl()},
                                         {"tag", request->getTag()}});
    }

    void responseDelivered(TSHttpResponse* response) override
    {
        Journal::sharedJournal()->write("http", "response",
                                        {{"url", response->getHttpRequest()->getUrl()},
                                         {"succeed", response->isSucceed()},
                                         {"code", response->getResponseCode()},
                                         {"bytes", response->getResponseData()->size()},
                                         {"error", response->getErrorBuffer()}});
    }

    bool used() const { return m_used; }

private:
    bool m_used = false;
};

JournalObserver* observer()
{
    static JournalObserver* s_observer = new JournalObserver(); // lives for the whole process
    return s_observer;
}

/** A certificate's block of a PEM file: its text and the line it starts on (from 1). */
struct PemBlock {
    std::string text;
    size_t line;
};

bool isCertificateLabel(const std::string& label)
{
    return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

/**
 * The certificate blocks of a PEM text in order: each from its BEGIN line
 * to its END line, or to the next BEGIN line or the text's end when it was
 * cut short. Other blocks (a key) and the text between blocks are left out.
 */
std::vector<PemBlock> certificateBlocks(const std::string& text)
{
    static const std::string kBegin = "-----BEGIN ";
    static const std::string kEnd = "-----END ";
    std::vector<PemBlock> blocks;
    bool inside = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        if (line.compare(0, kBegin.size(), kBegin) == 0) {
            const size_t close = line.find("-----", kBegin.size());
            inside = close != std::string::npos &&
                     isCertificateLabel(line.substr(kBegin.size(), close - kBegin.size()));
            if (inside)
                blocks.push_back({"", lineNumber});
        }
        if (!inside)
            continue;
        blocks.back().text += line + '\n';
        if (line.compare(0, kEnd.size(), kEnd) == 0)
            inside = false;
    }
    return blocks;
}

bool readsAsCertificate(const std::string& block)
{
    BIO* memory = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    X509* certificate = memory ? PEM_read_bio_X509(memory, nullptr, nullptr, nullptr) : nullptr;
    const bool good = certificate != nullptr;
    X509_free(certificate);
    BIO_free(memory);
    ERR_clear_error();
    return good;
}

/**
 * Has the client trust the good certificates of the CA file at path. Each
 * damaged certificate block is written to the journal by its number and
 * line; false with the reason when the file cannot be read or holds no
 * good certificate.
 */
bool trustCAFile(const std::string& path, std::string& error)
{
    if (path.empty())
        return TSHttpClient::setCAFile(path, &error);
    std::string text;
    if (!readPlainFile(path, text, nullptr, &error)) {
        error = "cannot read " + path;
        return false;
    }
    std::string good;
    std::string damaged;
    const std::vector<PemBlock> blocks = certificateBlocks(text);
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (readsAsCertificate(blocks[i].text)) {
            good += blocks[i].text;
            continue;
        }
        Journal::sharedJournal()->write("http", "ca_damaged",
                                        {{"file", path}, {"block", i + 1}, {"line", blocks[i].line}});
        damaged += (damaged.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (good.empty()) {
        error = path + (damaged.empty() ? " holds no PEM certificate"
                                        : " holds no good PEM certificate (damaged: " + damaged + ")");
        return false;
    }
    if (damaged.empty())
        return TSHttpClient::setCAFile(path, &error);
    // The client reads certificates from a file: the good ones go through a private copy.
    const char* folder = std::getenv("TMPDIR");
    std::string copy = std::string(folder && *folder ? folder : "/tmp") + "/tessera-ca-XXXXXX";
    const int fd = mkstemp(&copy[0]);
    if (fd < 0) {
        error = "cannot copy the good certificates of " + path;
        return false;
    }
    const bool written = ::write(fd, good.data(), good.size()) == static_cast<ssize_t>(good.size());
    ::close(fd);
    const bool trusted = written && TSHttpClient::setCAFile(copy, &error);
    ::unlink(copy.c_str());
    if (!written)
        error = "cannot copy the good certificates of " + path;
    return trusted;
}

} // namespace

bool NetworkSetUp::install(const ShellOptions& options, std::string* error)
{
    std::string problem;
    if (!trustCAFile(options.caFile, problem)) {
        if (error)
            *error = "cannot use the CA file: " + problem;
        return false;
    }
    TSHttpClient::setObserver(observer());
    TSHttpClient::setMainThreadPost(
        [](TSHttpClient::MainThreadTask task) { MainThreadQueue::sharedQueue()->post(std::move(task)); });
    return true;
}

void NetworkSetUp::stop()
{
    if (observer()->used())
        TSHttpClient::sharedClient()->shutdown();
}
