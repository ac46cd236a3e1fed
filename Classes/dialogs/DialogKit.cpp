/*
 * Builds the pieces dialogs are made of, runs their opening and closing effects and writes their
 * journal lines. The helpers keep no state between calls: what they make goes into the caller's
 * node tree, and settings live in the shared banks. One link runs through them: frameSprite stores
 * the frame's name on the sprite as its user object, button and setButtonFrame build on it, and
 * buttonList reads it back to name the buttons in the journal. A dialog loads its sheet first,
 * then builds its nodes, and reports itself shown once its menu is complete and placed.
 */
#include "dialogs/DialogKit.h"

#include <cmath>
#include <map>

#include "actions/TSActionGrid.h"
#include "actions/TSActionInterval.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Journal.h"
#include "board/TSShake.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "menus/TSMenu.h"
#include "particles/TSParticleSystemQuad.h"
#include "platform/TSCommon.h"
#include "scene/TSScene.h"
#include "services/PlatformBridge.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/LocalizedStrings.h"
#include "state/VariableBank.h"
#include "textures/TSTextureCache.h"

using namespace tessera;

TSSprite* DialogKit::frameSprite(const char* frame)
{
    TSSprite* sprite = TSSprite::createWithSpriteFrameName(frame);
    if (!sprite) {
        // The empty sprite spares callers a null check, but it has no stored name, so a button
        // made from it is journalled as "button" and its place in the menu.
        tsLog("dialog: no sprite frame %s", frame);
        return TSSprite::create();
    }
    sprite->setUserObject(TSString::create(frame));
    return sprite;
}

std::string DialogKit::frameNameOf(TSNode* node)
{
    if (!node)
        return "";
    // The cast gives null both for a node without a user object and for one holding another type,
    // so either yields an empty name.
    auto* name = dynamic_cast<TSString*>(node->getUserObject());
    return name ? name->getString() : "";
}

TSMenuItemSprite* DialogKit::button(const char* normal, const char* selected, TSObject* target,
                                    MenuHandlerSelector handler)
{
    // Two sprites are made even when both names are equal, because the item holds its normal and
    // selected images as separate nodes.
    return TSMenuItemSprite::create(frameSprite(normal), frameSprite(selected), target, handler);
}

void DialogKit::setButtonFrame(TSMenuItemSprite* button, const char* frame)
{
    // The new normal image brings its own stored name, so a button list written after this shows
    // the new frame.
    button->setNormalImage(frameSprite(frame));
    button->setSelectedImage(frameSprite(frame));
}

TSLabelBMFont* DialogKit::textLabel(const char* key, const char* fontKey)
{
    const std::string text = getLocalizedString(key, "");
    // The font's name is itself a localised string, so each language can bring its own font.
    const char* font = VariableCell::sharedVariableCell()->getFntName(getLocalizedString(fontKey, ""));
    if (TSLabelBMFont* label = TSLabelBMFont::create(text.c_str(), font))
        return label;
    tsLog("dialog: no bitmap font %s", font);
    return TSLabelBMFont::create();
}

void DialogKit::fitLabel(TSNode* label, float width, float scale)
{
    const float textWidth = label->getContentSize().width;
    // The width is that of the unscaled text, so the result does not depend on the label's present
    // scale. Text 200 points wide with a limit of 150 gets 0.75 at scale 1, but keeps a scale of
    // 0.5, being then only 100 wide. The test for zero keeps empty text from dividing by zero.
    label->setScale(textWidth * scale > width && textWidth > 0.0f ? width / textWidth : scale);
}

TSLabelAtlas* DialogKit::numberLabel(const std::string& text, const char* image, unsigned int itemWidth,
                                     unsigned int itemHeight)
{
    const char* file = VariableCell::sharedVariableCell()->getPngName(image);
    // The image's cells follow character codes from '.', so '/' is the second cell and '0' the
    // third. Unlike textLabel this can return null, which callers must check.
    TSLabelAtlas* label = TSLabelAtlas::create(text.c_str(), file, itemWidth, itemHeight, '.');
    if (!label)
        tsLog("dialog: no digit image %s", file);
    return label;
}

void DialogKit::addSheet(const char* base)
{
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
        VariableCell::sharedVariableCell()->getPlistName(base));
}

void DialogKit::forgetSheet(const char* base)
{
    TSSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrameByName(
        VariableCell::sharedVariableCell()->getPlistName(base));
}

void DialogKit::fitOnFace(TSNode* label, TSNode* plate, const PlateFace& face, float scale)
{
    constexpr float kMargin = 1.5f;
    // The face's corners, from the plate's own points to those of the label's parent.
    const TSSize size = plate->getContentSize();
    TSNode* parent = label->getParent();
    // Going through world space lets plate and label hang from different nodes, with the scales of
    // both sides counted. A label without a parent would be placed in world coordinates, so add it
    // first.
    auto place = [plate, parent](float x, float y) {
        const TSPoint world = plate->convertToWorldSpace(TSPoint(x, y));
        return parent ? parent->convertToNodeSpace(world) : world;
    };
    const TSPoint low = place(face.left, face.bottom);
    const TSPoint high = place(size.width - face.right, size.height - face.top);
    const float width = std::fabs(high.x - low.x) - 2.0f * kMargin;
    const float height = std::fabs(high.y - low.y) - 2.0f * kMargin;
    const TSSize text = label->getContentSize();
    // Each test starts from the scale left by the one before, so the scale only shrinks and both
    // limits hold. On an unscaled 200 by 40 plate with kTitleRibbon the room is 155 by 30; text of
    // 310 by 40 drops to 0.5 for its width, and its height of 20 then fits.
    float fitted = scale;
    if (text.width * fitted > width && text.width > 0.0f)
        fitted = width / text.width;
    if (text.height * fitted > height && text.height > 0.0f)
        fitted = height / text.height;
    label->setScale(fitted);
    label->setAnchorPoint(TSPoint(0.5f, 0.5f));
    label->setPosition(TSPoint((low.x + high.x) / 2, (low.y + high.y) / 2));
}

DialogKit::TitledPanel DialogKit::addTitledPanel(TSNode* dialog, const char* panelFrame, const char* plateFrame,
                                                 const char* titleKey, const char* fontKey)
{
    const TSSize size = TSDirector::sharedDirector()->getVisibleSize();
    TSSprite* panel = frameSprite(panelFrame);
    const float ph = panel->getContentSize().height;
    panel->setPosition(TSPoint(size.width / 2, size.height / 2 + 20.0f));
    dialog->addChild(panel, 0);

    TSSprite* plate = frameSprite(plateFrame);
    // With a visible height of 480 and a panel 300 high, the panel's centre is at 260 and the
    // plate's at 412.
    plate->setPosition(TSPoint(size.width / 2, size.height / 2 + 20.0f + ph / 2 + 2.0f));
    dialog->addChild(plate, 0);

    TSLabelBMFont* title = textLabel(titleKey, fontKey);
    // Added before fitting, because fitOnFace measures in the coordinates of the title's parent.
    dialog->addChild(title, 1);
    fitOnFace(title, plate, kTitleRibbon, 1.0f);
    return {panel, plate};
}

void DialogKit::addScoreRow(TSNode* dialog, const char* captionKey, int value, float y)
{
    const float w = TSDirector::sharedDirector()->getVisibleSize().width;
    TSSprite* bar = frameSprite("bg_score_list.png");
    const float bw = bar->getContentSize().width;
    bar->setPosition(TSPoint(w / 2, y));
    dialog->addChild(bar, 0);

    TSLabelBMFont* caption = textLabel(captionKey, "FontNamePanel");
    caption->setScale(1.0f);
    caption->setAnchorPoint(TSPoint(0.0f, 0.5f));
    caption->setPosition(TSPoint(w / 2 - bw / 2 + 10.0f, y));
    dialog->addChild(caption, 1);
    // Without the digit image the row still shows its bar and caption.
    if (TSLabelAtlas* number = numberLabel(std::to_string(value), "number4", 15, 18)) {
        number->setAnchorPoint(TSPoint(1.0f, 0.5f));
        number->setPosition(TSPoint(w / 2 + bw / 2 - 10.0f, y));
        dialog->addChild(number, 0);
    }
}

void DialogKit::addStarBurst(TSNode* parent, const TSPoint& at)
{
    TSParticleSystemQuad* burst = TSParticleSystemQuad::create("winstar.plist");
    if (!burst)
        return;
    // If the image cannot be loaded, the burst keeps the texture it was created with.
    if (TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(
            VariableCell::sharedVariableCell()->getPngName("star_win_pr")))
        burst->setTexture(texture);
    burst->setPositionType(kParticlePositionTypeFree);
    burst->setPosition(at);
    // The burst removes itself when it ends, so callers need not keep hold of it.
    burst->setAutoRemoveOnFinish(true);
    parent->addChild(burst, 2);
}

void DialogKit::shakeScene(float duration)
{
    if (TSScene* scene = TSDirector::sharedDirector()->getRunningScene())
        scene->runAction(TSShake::create(duration, 5.0f));
}

TSFiniteTimeAction* DialogKit::wobble(float scaleX, float scaleY)
{
    // The dip is subtracted from the scale, not multiplied: a node at 1.0 goes to 0.95, 1.0, 0.98
    // and 1.0. The targets are absolute, so pass the scale the node was built at or it will end at
    // another size.
    auto to = [scaleX, scaleY](float duration, float less) {
        return TSScaleTo::create(duration, scaleX - less, scaleY - less);
    };
    return TSSequence::create(to(0.15f, 0.0f), TSDelayTime::create(0.02f), to(0.1f, 0.05f),
                              TSDelayTime::create(0.01f), to(0.11f, 0.0f), TSDelayTime::create(0.01f),
                              to(0.12f, 0.02f), TSDelayTime::create(0.01f), to(0.13f, 0.0f));
}

TSFiniteTimeAction* DialogKit::flyOffUpwards(float height)
{
    // The two run together and the longer move sets the length, so a step sequenced after this,
    // such as removing the dialog, starts after 0.5 s.
    return TSSpawn::createWithTwoActions(TSFadeOutUpTiles::create(0.3f, TSSize(50.0f, 50.0f)),
                                         TSMoveBy::create(0.5f, TSPoint(0.0f, height)));
}

bool DialogKit::toggleMusic()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const bool on = !bank->getIsPlayMusic();
    bank->setIsPlayMusic(on);
    if (on)
        PlatformBridge::playBackgroundMusic("background", true);
    else
        TesseraAudio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
    return on;
}

bool DialogKit::toggleSounds()
{
    VariableBank* bank = VariableBank::sharedVariableBank();
    const bool on = !bank->getIsPlaySounds();
    bank->setIsPlaySounds(on);
    if (on) {
        // The volume comes back before the click is played, otherwise the click would be silent.
        TesseraAudio::SimpleAudioEngine::sharedEngine()->setEffectsVolume(bank->getSoundsVolume());
        PlatformBridge::playEffect("button_click");
    } else {
        TesseraAudio::SimpleAudioEngine::sharedEngine()->setEffectsVolume(0.0f);
    }
    return on;
}

void DialogKit::offerInterstitial(int percent)
{
    if (VariableCell::sharedVariableCell()->getCurrentLanguage() == kLanguageChinese)
        PlatformBridge::showMediationInterstitialAd(percent);
    else
        PlatformBridge::showInterstitialAd(percent);
}

std::string DialogKit::buttonList(TSMenu* menu)
{
    std::string list;
    if (!menu || !menu->getChildren())
        return list;
    std::map<std::string, int> seen;
    int index = 0;
    for (TSObject* object : *menu->getChildren()) {
        // Counts every child, skipped ones too, so a nameless button's number is its position in
        // the menu, starting at 1.
        ++index;
        auto* item = dynamic_cast<TSMenuItem*>(object);
        if (!item || !item->isVisible())
            continue;
        std::string id;
        if (auto* sprite = dynamic_cast<TSMenuItemSprite*>(item))
            id = frameNameOf(sprite->getNormalImage());
        // The length test keeps the subtraction from wrapping below zero for short names.
        if (id.size() > 4 && id.compare(id.size() - 4, 4, ".png") == 0)
            id.erase(id.size() - 4);
        if (id.empty())
            id = "button" + std::to_string(index);
        // Counted under the plain name, before a suffix is added: three buttons of btn_other.png
        // become btn_other, btn_other#2 and btn_other#3. Hidden buttons were skipped above and use
        // up no number.
        const int times = ++seen[id];
        if (times > 1)
            id += "#" + std::to_string(times);
        // The centre of the item's touch area, whatever its anchor point.
        const Rect area = item->rect();
        const TSPoint centre = menu->convertToWorldSpace(
            TSPoint(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2));
        if (!list.empty())
            list += ';';
        list += id + "@" + std::to_string(std::lround(centre.x)) + "," + std::to_string(std::lround(centre.y));
    }
    return list;
}

void DialogKit::journalShown(const char* name, TSMenu* menu)
{
    // The list is a snapshot of names, visibility and positions at this call, so call it after the
    // menu is laid out; later changes are not journalled.
    Journal::sharedJournal()->write("game", "dialog_shown", {{"name", name}, {"buttons", buttonList(menu)}});
}

void DialogKit::journalClosed(const char* name)
{
    // Pass the same name as to journalShown, since it is all that ties the two lines together.
    Journal::sharedJournal()->write("game", "dialog_closed", {{"name", name}});
}
