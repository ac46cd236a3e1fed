/*
 * Analytics calls end here as a stored value and one journal record each. A tracker is looked up
 * by its identifier and made on a miss, so callers that name the same identifier share one object
 * and its fields. The default tracker is a plain pointer kept beside that list, and setting it
 * makes no tracker.
 */
#include "Analytics.h"

#include "Journal.h"

void Analytics::Tracker::set(const std::string& field, const std::string& value)
{
    // Erasing on an empty value means get() answers "" for a cleared field and for one never set
    // alike. The journal record is written in both cases.
    if (value.empty())
        m_fields.erase(field);
    else
        m_fields[field] = value;
    Journal::sharedJournal()->write("analytics", "set",
                                    {{"tracker", m_trackingId}, {"field", field}, {"value", value}});
}

std::string Analytics::Tracker::get(const std::string& field) const
{
    auto found = m_fields.find(field);
    return found == m_fields.end() ? std::string() : found->second;
}

Analytics* Analytics::sharedInstance()
{
    static Analytics* s_analytics = new Analytics(); // lives for the whole process
    return s_analytics;
}

void Analytics::setTrackUncaughtExceptions(bool track)
{
    m_trackUncaughtExceptions = track;
    Journal::sharedJournal()->write("analytics", "track_uncaught_exceptions", {{"value", track}});
}

void Analytics::setLogLevel(int level)
{
    m_logLevel = level;
    Journal::sharedJournal()->write("analytics", "log_level", {{"value", level}});
}

void Analytics::setDispatchInterval(double seconds)
{
    m_dispatchInterval = seconds;
    Journal::sharedJournal()->write("analytics", "dispatch_interval", {{"seconds", seconds}});
}

Analytics::Tracker* Analytics::trackerWithTrackingId(const std::string& trackingId)
{
    for (const auto& tracker : m_trackers)
        if (tracker->getTrackingId() == trackingId)
            return tracker.get();
    // Each tracker has its own allocation, so pointers handed out earlier stay valid when the
    // vector grows.
    m_trackers.push_back(std::make_unique<Tracker>(trackingId));
    Journal::sharedJournal()->write("analytics", "tracker", {{"id", trackingId}});
    return m_trackers.back().get();
}

void Analytics::setDefaultTracker(Tracker* tracker)
{
    m_defaultTracker = tracker;
    Journal::sharedJournal()->write("analytics", "default_tracker",
                                    {{"id", tracker ? tracker->getTrackingId() : ""}});
}
