/*
 * Turns raw values into the ones the game works with: rand() draws into ranges, points into
 * bearings, sprite frames into textures, clock times into date texts, and texts into pieces,
 * numbers and flags. The functions keep no data of their own between calls. Several entry points
 * share one worker: both file writers end in writeWholeFile, the date functions in formatDate, and
 * splitString hands an empty delimiter to splitStringBySpace.
 */
#include "state/GameUtilities.h"

#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "actions/TSActionInterval.h"
#include "draw/TSRenderTexture.h"
#include "files/TSFileUtils.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"

using namespace tessera;

namespace {

const char kWhiteSpace[] = " \t\n\v\f\r";

bool isSpaceByte(char c)
{
    // strchr also matches the terminating NUL of the set, so a NUL byte must be ruled out first or
    // it would count as space.
    return c != '\0' && std::strchr(kWhiteSpace, c) != nullptr;
}

bool writeWholeFile(const char* path, const char* data, size_t length)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const size_t written = length > 0 ? std::fwrite(data, 1, length, file) : 0;
    // fclose flushes buffered bytes, so a full disk may show up only here. It runs before the
    // return so that a short write still closes the file.
    const bool closed = std::fclose(file) == 0;
    return written == length && closed;
}

std::string formatDate(const std::tm& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return text;
}

} // namespace

int randomInt(int min, int max)
{
    // The draw is taken before the range is looked at, so an empty range also advances the rand()
    // sequence.
    return randomIntFromDraw(std::rand(), min, max);
}

float randomFraction()
{
    return static_cast<float>(static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1.0));
}

int randomIntFromDraw(int draw, int min, int max)
{
    if (max <= min)
        return min;
    // In double precision the fraction stays below 1, so max itself never
    // comes out (in single precision the largest draws round up to it).
    const double fraction = static_cast<double>(draw) / (static_cast<double>(RAND_MAX) + 1.0);
    // Subtracted as doubles, because max - min can overflow an int, as from INT_MIN to INT_MAX.
    const double span = static_cast<double>(max) - static_cast<double>(min);
    const double offset = std::floor(fraction * span);
    // For [3, 8) the span is 5: a fraction of 0.5 gives floor(2.5) = 2 and the result 5. The clamp
    // keeps the result in range even for a draw outside 0 to RAND_MAX.
    return static_cast<int>(static_cast<double>(min) + std::fmin(std::fmax(offset, 0.0), span - 1.0));
}

void bubbleSort(std::vector<int>& values, int order)
{
    const size_t size = values.size();
    // Each pass carries the largest remaining value (descending: the smallest) to the end, so the
    // next pass can be one comparison shorter: {3, 1, 2} is {1, 2, 3} after pass 1.
    for (size_t i = 1; i < size; ++i) {
        for (size_t j = 0; j + i < size; ++j) {
            const bool swap = order == kSortDescending ? values[j] < values[j + 1] : values[j + 1] < values[j];
            if (swap)
                std::swap(values[j], values[j + 1]);
        }
    }
}

TSRenderTexture* renderSpriteToTexture(int width, int height, TSSprite* sprite, float x, float y)
{
    TSRenderTexture* target = TSRenderTexture::create(width, height);
    if (!target || !sprite)
        return target;
    target->begin();
    // The rotation and position are set on the caller's own sprite and are not put back
    // afterwards.
    sprite->setRotationX(180.0f);
    sprite->setPosition(TSPoint(x, y));
    sprite->visit();
    target->end();
    return target;
}

TSTexture2D* createTextureFromFrame(const char* name)
{
    TSSpriteFrame* frame = TSSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame)
        return nullptr;
    const TSSize size = frame->getOriginalSize();
    // Placed at half the size, the sprite's centre falls on the texture's centre: a 64 x 32 frame
    // is drawn at (32, 16).
    TSRenderTexture* target =
        renderSpriteToTexture(static_cast<int>(size.width), static_cast<int>(size.height),
                              TSSprite::createWithSpriteFrame(frame), size.width / 2, size.height / 2);
    return target ? target->getSprite()->getTexture() : nullptr;
}

TSRepeatForever* createSwingAction(float dx, float dy, float moveX, bool reverse)
{
    // The four moves add up to zero, so the repetition does not wander from its start. With dx 20,
    // dy 10, moveX 30 and no reverse, the offsets from the start are (0, -10), (-30, -10), (-30,
    // 0) and (0, 0), in 3.6 s.
    const float k = reverse ? -1.0f : 1.0f;
    const float drift = reverse ? moveX : -moveX;
    _tsBezierConfig down;
    down.controlPoint1 = TSPoint(k * dx, 0.0f);
    down.controlPoint2 = TSPoint(k * dx, -k * dy);
    down.endPosition = TSPoint(0.0f, -k * dy);
    _tsBezierConfig up;
    up.controlPoint1 = TSPoint(-k * dx, 0.0f);
    up.controlPoint2 = TSPoint(-k * dx, k * dy);
    up.endPosition = TSPoint(0.0f, k * dy);
    return TSRepeatForever::create(
        TSSequence::create(TSBezierBy::create(0.8f, down), TSMoveBy::create(1.0f, TSPoint(drift, 0.0f)),
                           TSBezierBy::create(0.8f, up), TSMoveBy::create(1.0f, TSPoint(-drift, 0.0f))));
}

float getAngleBetweenPoints(TSPoint from, TSPoint to)
{
    const double dy = to.y - from.y;
    const double dx = to.x - from.x;
    if (dx == 0.0 || dy == 0.0)
        return 0.0f;
    const auto wholeY = static_cast<float>(std::trunc(std::fabs(dy)));
    const auto wholeX = static_cast<float>(std::trunc(std::fabs(dx)));
    if (wholeY == 0.0f && wholeX == 0.0f)
        return 0.0f;
    // The angle from the horizontal, 0 to 90 degrees, which the quadrant adds to or takes from 90
    // (right) or 270 (left): (-30, 10) has 18.4 and gives 288.4. A whole X part of 0 divides to
    // infinity, whose arc tangent is 90 degrees, so (0.5, 10) gives 0.
    const double a = std::atan(static_cast<double>(wholeY / wholeX)) * (180.0 / 3.141592653589793);
    double bearing;
    if (dy > 0.0 && dx > 0.0)
        bearing = 90.0 - a;
    else if (dy < 0.0 && dx > 0.0)
        bearing = 90.0 + a;
    else if (dy < 0.0)
        bearing = 270.0 - a;
    else
        bearing = 270.0 + a;
    return static_cast<float>(bearing);
}

std::string readFileToString(const char* path)
{
    unsigned long size = 0;
    unsigned char* data = TSFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    if (!data)
        return std::string();
    const void* nul = std::memchr(data, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : size;
    std::string text(reinterpret_cast<const char*>(data), length);
    // The buffer from getFileData must be freed here with delete[]; text holds its own copy by
    // now.
    delete[] data;
    return text;
}

bool writeFile(const char* path, const char* data, int length)
{
    if (!path || length < 0 || (!data && length > 0))
        return false;
    return writeWholeFile(path, data, static_cast<size_t>(length));
}

bool writeDataToFile(const char* data, int length, const std::string& path)
{
    if (!data || length < 0)
        return false;
    if (TSFileUtils::sharedFileUtils()->isFileExist(path))
        ::unlink(path.c_str());
    return writeWholeFile(path.c_str(), data, static_cast<size_t>(length)) && length > 0;
}

std::string getTodayString()
{
    timeval now;
    gettimeofday(&now, nullptr);
    const std::time_t seconds = now.tv_sec;
    std::tm date;
    if (!localtime_r(&seconds, &date))
        return std::string();
    return formatDate(date);
}

std::string getDateStringAfterDays(int days)
{
    return getDateStringAfterDays(days, std::time(nullptr));
}

std::string getDateStringAfterDays(int days, std::time_t from)
{
    std::tm date;
    if (!localtime_r(&from, &date))
        return std::string();
    // Counted from noon with the daylight-saving flag left to mktime, so a
    // change of clocks between the two days cannot move the result a day.
    const long long day = static_cast<long long>(date.tm_mday) + days;
    if (day > INT_MAX || day < INT_MIN)
        return std::string();
    // mktime carries a day outside the month over into the right one: 27 February 2014 plus 3 days
    // is day 30, which becomes 2 March.
    date.tm_mday = static_cast<int>(day);
    date.tm_hour = 12;
    date.tm_min = 0;
    date.tm_sec = 0;
    date.tm_isdst = -1;
    const std::time_t then = std::mktime(&date);
    if (then == static_cast<std::time_t>(-1) || !localtime_r(&then, &date))
        return std::string();
    return formatDate(date);
}

bool canShowRecommend()
{
    return true;
}

void splitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiter,
                 int maxSplits)
{
    // Emptied before the branch, because splitStringBySpace appends to what it is given.
    out.clear();
    if (delimiter.empty()) {
        splitStringBySpace(text, out, maxSplits);
        return;
    }
    size_t start = 0;
    int splits = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start)) {
        // With maxSplits 1, "a_b_c" gives "a" here and "b_c" after the loop. That last piece is
        // added even when empty, as for "a_".
        if (maxSplits >= 0 && splits >= maxSplits)
            break;
        out.push_back(text.substr(start, at - start));
        ++splits;
        start = at + delimiter.size();
    }
    out.push_back(text.substr(start));
}

void splitStringBySpace(const std::string& text, std::vector<std::string>& out, int maxSplits)
{
    const size_t size = text.size();
    size_t at = 0;
    int words = 0;
    for (;;) {
        while (at < size && isSpaceByte(text[at]))
            ++at;
        if (at >= size)
            return;
        // "a b  c " with maxSplits 1 gives "a" and "b  c ". The end is tested before this limit,
        // so trailing space alone makes no piece.
        if (maxSplits >= 0 && words >= maxSplits) {
            out.push_back(text.substr(at));
            return;
        }
        const size_t start = at;
        while (at < size && !isSpaceByte(text[at]))
            ++at;
        out.push_back(text.substr(start, at - start));
        ++words;
    }
}

std::string trimString(const std::string& text, int mode, const std::string& chars)
{
    const std::string set = chars.empty() ? std::string(kWhiteSpace) : chars;
    size_t first = 0;
    size_t last = text.size();
    if (mode != kTrimTrailing) {
        first = text.find_first_not_of(set);
        if (first == std::string::npos)
            return std::string();
    }
    if (mode != kTrimLeading) {
        const size_t end = text.find_last_not_of(set);
        if (end == std::string::npos)
            return std::string();
        last = end + 1;
    }
    return text.substr(first, last - first);
}

std::string trimStringBoth(const std::string& text, const std::string& chars)
{
    return trimString(text, kTrimBoth, chars);
}

bool readIntText(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    int read = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, read);
    // from_chars reports overflow and empty text as errors; comparing stop with the end refuses a
    // leftover, as in "12a".
    if (error != std::errc() || stop != end)
        return false;
    value = read;
    return true;
}

bool readFloatText(const std::string& text, float& value)
{
    // Only what printf's "%d" and "%f" write: digits, at most one point with
    // digits on both sides, an optional leading minus.
    size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t first = at;
    bool point = false;
    for (; at < text.size(); ++at) {
        // The position tests demand a digit before the point and a character after it, so ".5",
        // "-.5" and "5." fail, as do "inf" and "nan", which from_chars alone would take.
        if (text[at] == '.' && !point && at > first && at + 1 < text.size())
            point = true;
        else if (text[at] < '0' || text[at] > '9')
            return false;
    }
    if (first == text.size())
        return false;
    float read = 0.0f;
    const char* end = text.data() + text.size();
    // Unlike strtof, from_chars takes a point as the decimal mark whatever the C locale.
    const auto [stop, error] = std::from_chars(text.data(), end, read, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool readBoolText(const std::string& text, bool& value)
{
    if (text != "true" && text != "false")
        return false;
    value = text == "true";
    return true;
}
