#ifndef TESSERA_STARS_COMMON_BUNDLEINFO_H
#define TESSERA_STARS_COMMON_BUNDLEINFO_H

#include <string>

namespace tessera {
class TSDictionary;
}

/**
 * The product's values, read from the property list "Info.plist" in the
 * resource root: bundle identifier and versions, the URL name, the server
 * addresses, the analytics tracking identifier, the feedback mailbox, the
 * store host and identifiers and the ad keys.
 */
class BundleInfo {
public:
    static constexpr const char* kFileName = "Info.plist";

    static constexpr const char* kBundleIdentifierKey = "CFBundleIdentifier";
    static constexpr const char* kBundleVersionKey = "CFBundleVersion";
    static constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* kURLTypesKey = "CFBundleURLTypes";
    static constexpr const char* kURLNameKey = "CFBundleURLName";
    static constexpr const char* kTrackingIdentifierKey = "TesseraTrackingIdentifier";
    static constexpr const char* kFeedbackMailboxKey = "TesseraFeedbackMailbox";
    static constexpr const char* kStoreHostKey = "TesseraStoreHost";
    static constexpr const char* kStoreAppIdentifierKey = "TesseraStoreAppIdentifier";
    static constexpr const char* kServerAddressKey = "TesseraServerAddress";
    static constexpr const char* kRecommendListURLKey = "TesseraRecommendListURL";
    /** The promoted-apps list on the maker's server. */
    static constexpr const char* kRecommendListDocument = "recommend_ios.txt";

    /** Reads the property list at `path`; false with the reason in `error` (the values are then empty). */
    static bool load(const std::string& path, std::string* error);
    /** The values read (null before a successful load). */
    static tessera::TSDictionary* getInfoDictionary();
    /** The text under `key`; "" when it is missing or not a text. */
    static std::string getString(const char* key);
    /** The maker's server, ending with '/': --server when given, else the product's value. */
    static std::string getServerAddress();
    /** The promoted-apps list's address: on the --server when given, else the product's value. */
    static std::string getRecommendListURL();
    /** The application's own URL name: the URL name of the first URL type; "" when there is none. */
    static std::string getURLName();
};

#endif
