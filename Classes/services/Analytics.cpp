/*
 * Turns analytics calls into journal lines and hits into rows of a local file. A Tracker holds
 * fields that stay set between hits; its send() hands them with the hit to the shared instance's
 * record(), which builds the row, appends it under a lock and then journals it. Uncaught
 * exceptions take the same path: once tracking has been turned on, onTerminate() sends a fatal
 * exception hit through the default tracker and then lets the program end. Without a default
 * tracker no such hit is sent.
 */
#include "services/Analytics.h"

#include <exception>

#include "base/Journal.h"
#include "base/platformFiles.h"
#include "files/tsOwnFiles.h"

namespace {

// Indexed by Hit::Type, so the order must stay that of the enum.
const char* const kHitTypes[] = {"screenview", "event", "exception"};
// The names stand in the order of the columns array in record(); a change to one needs the same
// change in the other.
const char* const kHitsHeader = "frame\ttracker\thit\tscreen\tcategory\taction\tlabel\tdescription\tfatal\t"
                                "app_version\tsample_rate\tdispatch_interval\n";

std::terminate_handler s_previousTerminate = nullptr;

/** What is known of the exception being handled. */
std::string describeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "terminate called without an exception";
    // Rethrowing is how the type of the exception is found: one derived from std::exception gives
    // its what() text, and anything else, such as a thrown int, ends in the catch-all.
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        return std::string("uncaught exception: ") + exception.what();
    } catch (...) {
        return "uncaught exception of an unknown type";
    }
}

} // namespace

Analytics::Hit Analytics::Hit::event(const std::string& category, const std::string& action,
                                     const std::string& label)
{
    Hit hit;
    hit.type = kEvent;
    hit.category = category;
    hit.action = action;
    hit.label = label;
    return hit;
}

Analytics::Hit Analytics::Hit::exception(const std::string& description, bool fatal)
{
    Hit hit;
    hit.type = kException;
    hit.description = description;
    hit.fatal = fatal;
    return hit;
}

void Analytics::Tracker::set(const std::string& field, const std::string& value)
{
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

void Analytics::Tracker::send(const Hit& hit)
{
    // The fields go along as an argument because they are private to Tracker and record() belongs
    // to the enclosing class.
    Analytics::sharedInstance()->record(*this, m_fields, hit);
}

Analytics* Analytics::sharedInstance()
{
    static Analytics* s_analytics = new Analytics(); // lives for the whole process
    return s_analytics;
}

void Analytics::setTrackUncaughtExceptions(bool track)
{
    m_trackUncaughtExceptions = track;
    // Installed once. A second installation would return onTerminate itself as the previous
    // handler and lose the real one. Turning tracking off leaves the handler in place, and
    // onTerminate() checks the flag instead.
    if (track && !s_previousTerminate)
        s_previousTerminate = std::set_terminate(onTerminate);
    Journal::sharedJournal()->write("analytics", "track_uncaught_exceptions", {{"value", track}});
}

void Analytics::onTerminate()
{
    Analytics* analytics = sharedInstance();
    if (analytics->m_trackUncaughtExceptions && analytics->m_defaultTracker)
        analytics->m_defaultTracker->send(Hit::exception(describeCurrentException(), true));
    if (s_previousTerminate && s_previousTerminate != onTerminate)
        s_previousTerminate();
    // Reached when there is no earlier handler or it came back; a terminate handler must not
    // return.
    std::abort();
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
    // Trackers are held by pointer, so the addresses handed out stay valid when the vector grows.
    m_trackers.push_back(std::make_unique<Tracker>(trackingId));
    Journal::sharedJournal()->write("analytics", "tracker", {{"id", trackingId}});
    return m_trackers.back().get();
}

// The tracker is not owned here. Null is accepted, is journaled with an empty id and leaves
// uncaught exceptions without a hit.
void Analytics::setDefaultTracker(Tracker* tracker)
{
    m_defaultTracker = tracker;
    Journal::sharedJournal()->write("analytics", "default_tracker",
                                    {{"id", tracker ? tracker->getTrackingId() : ""}});
}

void Analytics::record(const Tracker& tracker, const std::map<std::string, std::string>& fields, const Hit& hit)
{
    auto field = [&fields](const char* name) {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    };
    const std::string screen = field(kFieldScreenName);
    const bool event = hit.type == Hit::kEvent;
    const bool exception = hit.type == Hit::kException;
    // Columns of another kind of hit stay empty rather than being left out, so a row has twelve
    // columns whatever its type. A fatal exception, for example, has empty category, action and
    // label, then its description and "1". The interval passes through Journal::Field to get its
    // text form.
    const std::string columns[] = {
        std::to_string(Journal::sharedJournal()->getFrame()),
        tracker.getTrackingId(),
        kHitTypes[hit.type],
        screen,
        event ? hit.category : "",
        event ? hit.action : "",
        event ? hit.label : "",
        exception ? hit.description : "",
        exception ? (hit.fatal ? "1" : "0") : "",
        field(kFieldAppVersion),
        field(kFieldSampleRate),
        Journal::Field("seconds", m_dispatchInterval).value(),
    };
    std::string line;
    for (size_t i = 0; i < sizeof columns / sizeof columns[0]; ++i) {
        if (i > 0)
            line += '\t';
        // Escaping keeps a tab or newline inside a value from being read as a column or row break.
        Journal::appendEscaped(line, columns[i]);
    }
    line += '\n';

    std::string error;
    {
        // One hit at a time: the report of an uncaught exception may come from another thread.
        std::lock_guard<std::mutex> lock(m_hitsMutex);
        const std::string folder = platformFolder(&error);
        // An empty folder counts as a failure: the append is skipped and the reason from
        // platformFolder() is kept. The file name is joined on directly, so the folder has to end
        // with a separator.
        if (!folder.empty() && !tessera::tsAppendLineToOwnFile(folder + kHitsFile, kHitsHeader, line, &error))
            error = "cannot write " + error;
    }

    std::vector<Journal::Field> journal = {
        {"type", kHitTypes[hit.type]}, {"tracker", tracker.getTrackingId()}, {"screen", screen}};
    if (event) {
        journal.emplace_back("category", hit.category);
        journal.emplace_back("action", hit.action);
        journal.emplace_back("label", hit.label);
    } else if (exception) {
        journal.emplace_back("description", hit.description);
        journal.emplace_back("fatal", hit.fatal);
    }
    // Written even when the row could not be saved; the failure then follows as a line of its own.
    Journal::sharedJournal()->write("analytics", "hit", journal.data(), journal.size());
    if (!error.empty())
        Journal::sharedJournal()->write("analytics", "hit_not_saved", {{"error", error}});
}
