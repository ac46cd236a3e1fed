/*
 * Carries a score from a given point to the score position and credits it to the variable bank on
 * arrival. startFlight fixes four velocities along one direction, and update picks among them by
 * the distance left. A flight can also be saved and resumed: one shared field list serves both
 * writing and reading, and the label is built anew from the score.
 */
#include "board/ScoreSprite.h"

#include <cstdio>
#include <utility>

#include "board/VariableCell.h"
#include "core/TSDictionary.h"
#include "labels/TSLabelAtlas.h"
#include "state/SavedInfoFields.h"
#include "state/VariableBank.h"

using namespace tessera;

ScoreSprite* ScoreSprite::create(bool isBonus)
{
    auto* sprite = new ScoreSprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->m_isBonus = isBonus;
    sprite->autorelease();
    return sprite;
}

void ScoreSprite::startFlight(int score, const TSPoint& from)
{
    setPosition(from);
    const TSPoint target = VariableCell::sharedVariableCell()->getScorePosition();
    // At full speed the whole launch distance takes 250 ms.
    m_vSpeed = (target - from) / 1000.0f * 4.0f;
    const TSPoint direction = tsPointNormalize(m_vSpeed);
    m_score = score;
    m_vSpeedHalf = m_vSpeed / 2.0f;
    // The two slowest speeds do not depend on the launch distance: 0.2 and 0.08 points per
    // millisecond, or 3.2 and 1.28 points in a 16 ms frame. The other two grow with it: 400 points
    // give 1.6 and 0.8.
    m_vSpeedThird = direction * 0.2f;
    m_vSpeedQ = direction * 0.08f;
    m_alpha = 1.0f;
    m_scale = 1.0f;
    m_oriDistance = tsPointDistance(from, target);
    createScoreLabel();
}

// Adds a label without removing an earlier one, so a sprite should go through either startFlight
// or resetInfoFromDictionary, once. m_score must be set before the call.
void ScoreSprite::createScoreLabel()
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_score);
    TSLabelAtlas* label =
        TSLabelAtlas::create(text, VariableCell::sharedVariableCell()->getPngName("number4"), 15, 18, '.');
    // Without a label the flight goes on unseen, and the score is still credited.
    if (!label)
        return;
    label->setAnchorPoint(TSPoint(0.5f, 0.5f));
    label->setPosition(TSPoint(0.0f, 0.0f));
    addChild(label, 0);
}

void ScoreSprite::update(float dt)
{
    // Keeps the score from being credited twice if another update comes after arrival.
    if (m_arrived)
        return;
    const TSPoint target = VariableCell::sharedVariableCell()->getScorePosition();
    // Measured before the move, so the speed and the 3-point test below use the place where the
    // frame began.
    float distance = tsPointDistance(getPosition(), target);
    // Slower in steps near the counter, always along the launch direction.
    const TSPoint& velocity = distance < 80.0f    ? m_vSpeedQ
                              : distance < 150.0f ? m_vSpeedThird
                              : distance < 200.0f ? m_vSpeedHalf
                                                  : m_vSpeed;
    setPosition(getPosition() + velocity * (dt * 1000.0f));
    // At 100 points left this gives 0.5 for alpha and scale; at 40 it gives 0.2, so scale holds at
    // 0.5 and alpha is raised to 0.3.
    if (distance < 200.0f)
        m_alpha = 1.0f - (200.0f - distance) / 200.0f;
    // Past the counter's height counts as arrived.
    if (getPositionY() > target.y)
        distance = 0.0f;
    m_scale = m_alpha > 0.5f ? m_alpha : 0.5f;
    if (m_alpha < 0.3f)
        m_alpha = 0.3f;
    if (distance < 3.0f) {
        m_arrived = true;
        VariableBank* bank = VariableBank::sharedVariableBank();
        bank->addScoreWillAdd(m_score);
        if (m_isBonus)
            bank->setIsBonusAdded(false);
        unscheduleUpdate();
        // The bank is updated first, since removal can release this sprite.
        removeFromParentAndCleanup(true);
    }
}

// Writer and reader both go through this list, so a field added here is saved and restored alike.
// Renaming a key leaves earlier saves with the old one.
template <typename Sprite, typename Position, typename Visitor>
void ScoreSprite::visitSavedFields(Sprite& sprite, Position& position, Visitor& visit)
{
    visit("score", sprite.m_score);
    visit("alpha", sprite.m_alpha);
    visit("isBonus", sprite.m_isBonus);
    visit("scale", sprite.m_scale);
    visit("oriDistance", sprite.m_oriDistance);
    visit("vSpeedX", sprite.m_vSpeed.x);
    visit("vSpeedY", sprite.m_vSpeed.y);
    visit("vSpeedHalfX", sprite.m_vSpeedHalf.x);
    visit("vSpeedHalfY", sprite.m_vSpeedHalf.y);
    visit("vSpeedThirdX", sprite.m_vSpeedThird.x);
    visit("vSpeedThirdY", sprite.m_vSpeedThird.y);
    visit("vSpeedQX", sprite.m_vSpeedQ.x);
    visit("vSpeedQY", sprite.m_vSpeedQ.y);
    visit("positionX", position.x);
    visit("positionY", position.y);
}

TSDictionary* ScoreSprite::saveInfoToDictionary()
{
    const TSPoint position = getPosition();
    // The const view lets the writer read the fields but not change them.
    return writeSavedInfo(
        [&](SavedInfoWriter& writer) { visitSavedFields(std::as_const(*this), position, writer); });
}

bool ScoreSprite::resetInfoFromDictionary(TSDictionary* info)
{
    TSPoint position;
    // create took isBonus; the file's word does not change it.
    const bool isBonus = m_isBonus;
    // The position is read into a local and applied only on success; a failed read moves nothing
    // and creates no label.
    if (!readSavedInfo(info, [&](SavedInfoReader& reader) { visitSavedFields(*this, position, reader); }))
        return false;
    m_isBonus = isBonus;
    setPosition(position);
    createScoreLabel();
    return true;
}
