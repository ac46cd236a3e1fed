/*
 * Shows a score text that waits, rises while shrinking and then fades out. setupScoreText resets
 * the whole run and has to come before the updates, which work through the phases in order: delay,
 * rise, shrink, fade, removal. The label stays transparent until the delay is over.
 */
#include "board/ScoreLSprite.h"

#include "board/VariableCell.h"
#include "labels/TSLabelAtlas.h"

using namespace tessera;

namespace {

const float kDesignWidth = 320.0f;

} // namespace

ScoreLSprite* ScoreLSprite::create()
{
    auto* sprite = new ScoreLSprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void ScoreLSprite::setupScoreText(const std::string& text, const TSPoint& position, float topY, float delayMs)
{
    // A second call replaces the text; without this the old label would remain under the new one.
    if (m_label)
        m_label->removeFromParentAndCleanup(true);
    m_label =
        TSLabelAtlas::create(text.c_str(), VariableCell::sharedVariableCell()->getPngName("number3"), 50, 55, '.');
    float width = 0.0f;
    if (m_label) {
        m_label->setAnchorPoint(TSPoint(0.5f, 0.5f));
        m_label->setOpacity(0);
        addChild(m_label);
        width = m_label->getContentSize().width;
    }
    m_alpha = 1.0f;
    // Kept within the design width.
    float x = position.x;
    // A label 100 wide at x 300 would end at 350, so it moves to 320 - 50 - 5 = 265; at x 20 it
    // moves to 55.
    if (x + width / 2 > kDesignWidth)
        x = kDesignWidth - width / 2 - 5.0f;
    else if (x < width / 2)
        x = width / 2 + 5.0f;
    m_isFading = false;
    m_text = text;
    setPosition(TSPoint(x, position.y));
    m_topY = topY;
    m_riseSpeed = 0.85f;
    m_scale = 1.0f;
    m_delayTime = delayMs;
    m_elapsedTime = 0.0f;
}

void ScoreLSprite::update(float dt)
{
    if (m_elapsedTime <= m_delayTime) {
        m_elapsedTime += dt * 1000.0f;
        return;
    }
    // Opacity waits until the scale is below 0.8, about 40 updates from full size, then goes in
    // about ten more.
    if (m_isFading) {
        if (m_scale < 0.8f)
            m_alpha -= 0.1f;
        else
            m_scale -= 0.005f;
    } else if (getPositionY() > m_topY) {
        m_isFading = true;
        m_scale -= 0.005f;
    } else {
        setPositionY(getPositionY() + m_riseSpeed * dt * 1000.0f);
        // Slows from 0.85 by 0.08 an update and settles at 0.1, so the rise never stops short of
        // topY.
        if (m_riseSpeed > 0.1f) {
            m_riseSpeed -= 0.08f;
        } else {
            m_riseSpeed = 0.1f;
        }
        m_scale -= 0.005f;
    }
    setScale(m_scale);
    if (m_label)
        m_label->setOpacity(static_cast<unsigned char>(static_cast<int>(m_alpha * 255.0f) & 0xff));
    // Last, because leaving the parent can release this sprite.
    if (m_alpha < 0.0f)
        removeFromParentAndCleanup(true);
}
