/*
 * Displaces a node at random on each update and restores it on stop. The start position is read
 * once in startWithTarget, so update and stop both depend on that call coming first. Each offset
 * is added to that stored position and not to the current one, so offsets never add up, and a move
 * made by other code meanwhile is overwritten.
 */
#include "board/TSShake.h"

#include <cstdlib>

#include "scene/TSNode.h"

using namespace tessera;

namespace {

// A value from `low` up to, not including, `high`, from the C library's rand().
float randomBetween(float low, float high)
{
    // The sum is done in double because RAND_MAX + 1 can overflow an int.
    const double fraction = static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1.0);
    return low + static_cast<float>(fraction) * (high - low);
}

} // namespace

TSShake* TSShake::create(float duration, float strength)
{
    return create(duration, strength, strength);
}

TSShake* TSShake::create(float duration, float strengthX, float strengthY)
{
    auto* shake = new TSShake();
    if (!shake->initWithDuration(duration, strengthX, strengthY)) {
        delete shake;
        return nullptr;
    }
    shake->autorelease();
    return shake;
}

bool TSShake::initWithDuration(float duration, float strengthX, float strengthY)
{
    if (!TSActionInterval::initWithDuration(duration))
        return false;
    m_strengthX = strengthX;
    m_strengthY = strengthY;
    return true;
}

TSObject* TSShake::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSShake* copy = tsActionCopyTarget<TSShake>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_strengthX, m_strengthY);
    return copy;
}

void TSShake::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void TSShake::update(float time)
{
    if (!m_target)
        return;
    // With strength 10 and time 0.5 the offset lies between -5 and 5.
    const float dx = randomBetween(-m_strengthX, m_strengthX) * time;
    const float dy = randomBetween(-m_strengthY, m_strengthY) * time;
    m_target->setPosition(m_startPosition + TSPoint(dx, dy));
}

void TSShake::stop()
{
    if (m_target)
        m_target->setPosition(m_startPosition);
    TSActionInterval::stop();
}
