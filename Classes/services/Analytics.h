#ifndef TESSERA_STARS_COMMON_ANALYTICS_H
#define TESSERA_STARS_COMMON_ANALYTICS_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
 * The platform's analytics service on this platform. It keeps its settings
 * and the trackers it made, writes every setting to the journal (service
 * "analytics"), and instead of sending a hit anywhere appends it to
 * "platform/analytics.tsv" in the writable folder, with the fields it
 * travels with, and journals it. The file is one of the program's own
 * (files/tsOwnFiles.h): a hit its rule refuses is journaled, not written.
 * Main thread, except the report of an uncaught exception.
 *
 * analytics.tsv starts with a header line; each hit is one line of
 * tab-separated columns, tab, newline and backslash in a value escaped as
 * in the journal:
 *
 *     frame tracker hit screen category action label description fatal
 *     app_version sample_rate dispatch_interval
 *
 * `hit` is "screenview", "event" or "exception"; columns that the kind of
 * hit does not have are empty; `frame` is the journal's frame.
 */
class Analytics {
public:
    static constexpr const char* kFieldAppVersion = "appVersion";
    static constexpr const char* kFieldSampleRate = "sampleRate";
    static constexpr const char* kFieldScreenName = "screenName";
    static constexpr const char* kHitsFile = "analytics.tsv";

    /** What a tracker sends: a screen view, an event or an exception. */
    struct Hit {
        enum Type { kScreenView, kEvent, kException };

        static Hit screenView() { return Hit(); }
        /** An event without a value. */
        static Hit event(const std::string& category, const std::string& action, const std::string& label);
        static Hit exception(const std::string& description, bool fatal);

        Type type = kScreenView;
        std::string category;
        std::string action;
        std::string label;
        std::string description;
        bool fatal = false;
    };

    /** One tracker: the fields set on it travel with every hit it sends. */
    class Tracker {
    public:
        explicit Tracker(std::string trackingId) : m_trackingId(std::move(trackingId)) {}
        const std::string& getTrackingId() const { return m_trackingId; }
        /** Sets a field; an empty value clears it. */
        void set(const std::string& field, const std::string& value);
        /** The field's value; "" when unset. */
        std::string get(const std::string& field) const;
        /** Sends the hit with the tracker's fields. */
        void send(const Hit& hit);

    private:
        std::string m_trackingId;
        std::map<std::string, std::string> m_fields;
    };

    static Analytics* sharedInstance();

    /** While on, an uncaught exception is sent as a fatal exception hit by the default tracker before the program stops. */
    void setTrackUncaughtExceptions(bool track);
    bool getTrackUncaughtExceptions() const { return m_trackUncaughtExceptions; }
    void setLogLevel(int level);
    int getLogLevel() const { return m_logLevel; }
    /** Seconds between two dispatches of the hits gathered. */
    void setDispatchInterval(double seconds);
    double getDispatchInterval() const { return m_dispatchInterval; }

    /** The tracker of that identifier, made on the first request and kept. */
    Tracker* trackerWithTrackingId(const std::string& trackingId);
    void setDefaultTracker(Tracker* tracker);
    Tracker* getDefaultTracker() const { return m_defaultTracker; }

private:
    static void onTerminate();
    void record(const Tracker& tracker, const std::map<std::string, std::string>& fields, const Hit& hit);

    bool m_trackUncaughtExceptions = false;
    int m_logLevel = 0;
    double m_dispatchInterval = 0.0;
    std::vector<std::unique_ptr<Tracker>> m_trackers;
    Tracker* m_defaultTracker = nullptr;

    std::mutex m_hitsMutex;
};

#endif
