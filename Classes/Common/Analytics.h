#ifndef TESSERA_STARS_COMMON_ANALYTICS_H
#define TESSERA_STARS_COMMON_ANALYTICS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

/**
 * The platform's analytics service on this platform. It keeps its settings
 * and the trackers it made and writes every setting to the journal (service
 * "analytics") instead of sending anything. Main thread.
 */
class Analytics {
public:
    static constexpr const char* kFieldAppVersion = "appVersion";
    static constexpr const char* kFieldSampleRate = "sampleRate";
    static constexpr const char* kFieldScreenName = "screenName";

    /** One tracker: the fields set on it travel with every hit it sends. */
    class Tracker {
    public:
        explicit Tracker(std::string trackingId) : m_trackingId(std::move(trackingId)) {}
        const std::string& getTrackingId() const { return m_trackingId; }
        /** Sets a field; an empty value clears it. */
        void set(const std::string& field, const std::string& value);
        /** The field's value; "" when unset. */
        std::string get(const std::string& field) const;

    private:
        std::string m_trackingId;
        std::map<std::string, std::string> m_fields;
    };

    static Analytics* sharedInstance();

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
    bool m_trackUncaughtExceptions = false;
    int m_logLevel = 0;
    double m_dispatchInterval = 0.0;
    std::vector<std::unique_ptr<Tracker>> m_trackers;
    Tracker* m_defaultTracker = nullptr;
};

#endif
