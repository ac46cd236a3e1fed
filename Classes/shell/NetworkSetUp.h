#ifndef TESSERA_STARS_COMMON_NETWORKSETUP_H
#define TESSERA_STARS_COMMON_NETWORKSETUP_H

#include <string>

struct ShellOptions;

/**
 * Connects the HTTP client to the program: its answers reach the main
 * thread through the main-thread queue, every request and every delivered
 * response is written to the journal (service "http": "request" with
 * method, url and tag; "response" with url, succeed, code, bytes and
 * error), and --ca-file's certificates are trusted beside the system's.
 */
class NetworkSetUp {
public:
    /** False with the reason in `error` when the CA file cannot be used. */
    static bool install(const ShellOptions& options, std::string* error);
    /**
     * At the program's end: the worker stops within a second and the
     * answers not yet delivered are dropped. Nothing when no request was sent.
     */
    static void stop();
};

#endif
