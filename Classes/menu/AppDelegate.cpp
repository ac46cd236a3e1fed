#include "menu/AppDelegate.h"

#include <cstdlib>

#include "audio/SimpleAudioEngine.h"
#include "base/Journal.h"
#include "base/ShellOptions.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "dialogs/DailyBonusLayer.h"
#include "dialogs/ScreenFit.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "menu/MainMenu.h"
#include "platform/linux/TSEGLView.h"
#include "play/GamePlayLayer.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "services/BundleInfo.h"
#include "services/PlatformBridge.h"
#include "services/PlatformBridgeIOS.h"
#include "services/RecommendManage.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameTypes.h"
#include "state/GameUtilities.h"
#include "state/SaveFiles.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;
using namespace tessera::extension;
using TesseraAudio::SimpleAudioEngine;

namespace {

// Folders put in front of the search paths, one by one in this order, so
// that they are searched in the opposite one.
const char* const kSearchFolders[] = {"screen", "paker", "sound", "animation", "fonts", "particle"};

// The key of the enciphered texture archives, as four words.
const uint32_t kArchiveKey[] = {0x5be10c27, 0x93d4a6f1, 0x0e7c2b58, 0xc46f91ad};

// The product's ad keys and units (Info.plist), and the daily-date document.
const char* const kAdsKey = "TesseraAds";
const char* const kDailyDateDocument = "today.asp";

/** A text of the product's ad settings; "" when missing. */
std::string adSetting(const char* key)
{
    const TSDictionary* info = BundleInfo::getInfoDictionary();
    const auto* ads = info ? dynamic_cast<const TSDictionary*>(info->objectForKey(kAdsKey)) : nullptr;
    const TSString* value = ads ? ads->valueForKey(key) : nullptr;
    return value ? value->getCString() : "";
}

bool isDigits(const std::string& text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

/** "year-mm-dd" naming a real day, the year without leading zeros. */
bool isDateText(const std::string& text)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || text[0] == '0' || !isDigits(text, 0, dash) ||
        text.size() != dash + 6 || text[dash + 3] != '-' || !isDigits(text, dash + 1, 2) ||
        !isDigits(text, dash + 4, 2))
        return false;
    const int year = std::atoi(text.c_str());
    const int month = std::atoi(text.c_str() + dash + 1);
    const int day = std::atoi(text.c_str() + dash + 4);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace

AppDelegate::AppDelegate()
{
    ZipUtils::tsSetPvrDecodeKey(kArchiveKey[0], kArchiveKey[1], kArchiveKey[2], kArchiveKey[3]);
}

AppDelegate::~AppDelegate() = default;

std::vector<std::string> AppDelegate::startupSheets(LanguageType language)
{
    return {"gamescreen", "fishanimation", "red",
            "blue",       "pink",          "yellow",
            "green",      "lightani",      language == kLanguageChinese ? "gamecn" : "gameen"};
}

void AppDelegate::loadStartupSheets()
{
    VariableCell* cell = VariableCell::sharedVariableCell();
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& sheet : startupSheets(cell->getCurrentLanguage()))
        cache->addSpriteFramesWithFile(cell->getPlistName(sheet));
}

bool AppDelegate::applicationDidFinishLaunching()
{
    const unsigned int seed = ShellOptions::current().randomSeed();
    std::srand(seed);

    TSDirector* director = TSDirector::sharedDirector();
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    const TSSize frame = view->getFrameSize();

    // Up to 320 pixels wide the plain art, wider the "-hd" art at twice the pixels.
    VariableCell* cell = VariableCell::sharedVariableCell();
    const bool hd = frame.width > 320.0f;
    cell->setResPrefix(hd ? "-hd" : "");
    director->setContentScaleFactor(hd ? 2.0f : 1.0f);
    const LanguageType language = getCurrentLanguage();
    cell->setCurrentLanguage(language);

    const char* policy = layOutDesign(view);
    director->setAnimationInterval(1.0 / 60);

    TSFileUtils* files = TSFileUtils::sharedFileUtils();
    files->purgeCachedEntries();
    std::vector<std::string> paths = files->getSearchPaths();
    for (const char* folder : kSearchFolders)
        paths.insert(paths.begin(), folder);
    files->setSearchPaths(paths);

    loadStartupSheets();

    // The saves after the star sheets: the launch reads a save's board as
    // Continue will.
    SavedGame::setJudgedParts(&GamePlayLayer::judgedParts);
    VariableBank* bank = VariableBank::sharedVariableBank();
    // A purchase or a reward that cannot be saved is not lost in silence.
    SaveFiles::setSaveFailedListener(&PlatformBridge::alertSaveFailed);
    SaveFiles::removeLeftovers();
    bank->resetInfoFromFile();

    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    if (bank->getIsPlaySounds())
        bank->setSoundsVolume(audio->getEffectsVolume());
    else
        audio->setEffectsVolume(0.0f);

    // Counted and saved before anything decides on it (the rating prompt).
    bank->setLaunchTimes(bank->getLaunchTimes() + 1);
    bank->saveInfoToFile();

    if (bank->getIsPlayMusic())
        PlatformBridge::playBackgroundMusic("background", true);

    setUpAds(language);

    if (getTodayString() != bank->getDateSaved())
        requestDailyDate();

    RecommendManage::sharedRecommendManage()->requestJson();

    // The dialogs over the play scene leave it for the main menu.
    GamePlayLayer::setMenuScene(&MainMenu::scene);
    if (!ShellOptions::current().boardColours.empty()) {
        // A fixed board (a test entry): a new game at level 1 straight in the play scene.
        if (!GamePlayLayer::startTestBoardGame())
            return false;
    } else {
        TSScene* scene = MainMenu::scene();
        if (auto* menu = dynamic_cast<MainMenu*>(scene->getChildByTag(kTagMainMenu)))
            menu->checkRatePrompt();
        director->runWithScene(scene);
    }

    const TSSize design = view->getDesignResolutionSize();
    Journal::sharedJournal()->write("game", "launch",
                                    {{"seed", seed},
                                     {"frame_width", frame.width},
                                     {"frame_height", frame.height},
                                     {"res_prefix", cell->getResPrefix()},
                                     {"content_scale", director->getContentScaleFactor()},
                                     {"design_width", design.width},
                                     {"design_height", design.height},
                                     {"policy", policy},
                                     {"sheet", cell->getPlistName(startupSheets(language).back())},
                                     {"launch_times", bank->getLaunchTimes()}});
    return true;
}

const char* AppDelegate::layOutDesign(TSEGLView* view)
{
    const TSSize frame = view->getFrameSize();
    const bool tall = frame.height / frame.width >= 1.5f;
    view->setDesignResolutionSize(320, 480, tall ? kResolutionFixedWidth : kResolutionShowAll);
    return tall ? "fixed_width" : "show_all";
}

void AppDelegate::applicationScreenSizeChanged()
{
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    const char* policy = layOutDesign(view);
    const TSSize frame = view->getFrameSize();
    const TSSize design = view->getDesignResolutionSize();
    Journal::sharedJournal()->write("game", "relayout",
                                    {{"frame_width", frame.width},
                                     {"frame_height", frame.height},
                                     {"design_width", design.width},
                                     {"design_height", design.height},
                                     {"policy", policy}});
    ScreenFit::fitScene(TSDirector::sharedDirector()->getRunningScene());
}

void AppDelegate::setUpAds(LanguageType language)
{
    if (language == kLanguageChinese) {
        const std::string key =
            adSetting(PlatformBridgeIOS::isIphone() ? "MediationAppKeyPhone" : "MediationAppKeyTablet");
        PlatformBridge::initMediationBannerAd(key.c_str());
        PlatformBridge::initMediationInterstitialAd(key.c_str());
        return;
    }
    // Four draws in five go to the first account.
    const int draw = randomInt(0, 100);
    const bool first = draw > 20;
    Journal::sharedJournal()->write("game", "ad_account", {{"draw", draw}, {"account", first ? 1 : 2}});
    const std::string prefix = adSetting("AdUnitPrefix");
    const std::string banner = prefix + adSetting(first ? "BannerUnitFirst" : "BannerUnitSecond");
    const std::string interstitial =
        prefix + adSetting(first ? "InterstitialUnitFirst" : "InterstitialUnitSecond");
    PlatformBridge::initBannerAd(banner.c_str());
    PlatformBridge::initInterstitialAd(interstitial.c_str());
}

void AppDelegate::requestDailyDate()
{
    const std::string url = BundleInfo::getServerAddress() + kDailyDateDocument;
    auto* request = new TSHttpRequest();
    request->setUrl(url.c_str());
    request->setRequestType(kHttpGet);
    request->setResponseCallback(this, static_cast<HttpResponseSelector>(&AppDelegate::onDailyConfigResponse));
    TSHttpClient::sharedClient()->send(request);
    request->release();
}

std::string AppDelegate::dailyDateFromReply(const std::vector<char>& body)
{
    std::string text;
    text.reserve(body.size());
    for (char byte : body)
        if (byte != '\0')
            text += byte;
    text = trimStringBoth(text, "");
    return isDateText(text) ? text : std::string();
}

void AppDelegate::onDailyConfigResponse(TSHttpClient*, TSHttpResponse* response)
{
    // Only a date counts as an answer: anything else would bring the bonus
    // back at every launch, as the day it names is never today.
    const std::string date = response->isSucceed() ? dailyDateFromReply(*response->getResponseData()) : "";
    if (date.empty()) {
        Journal::sharedJournal()->write(
            "game", "daily_date",
            {{"accepted", false}, {"reason", response->isSucceed() ? "not a date" : "failed"}});
        return;
    }
    VariableBank::sharedVariableBank()->setDateToday(date);
    const bool shown = showDailyBonus();
    Journal::sharedJournal()->write("game", "daily_date", {{"accepted", true}, {"date", date}, {"shown", shown}});
}

bool AppDelegate::showDailyBonus()
{
    TSScene* running = TSDirector::sharedDirector()->getRunningScene();
    if (!running || !running->getChildByTag(kTagMainMenu))
        return false;
    // A day already counted is not counted or paid again, whatever the
    // local clock made the start-up ask.
    VariableBank* bank = VariableBank::sharedVariableBank();
    if (!bank->getDateToday().empty() && bank->getDateSaved() == bank->getDateToday())
        return false;
    TSDirector::sharedDirector()->pushScene(DailyBonusLayer::scene());
    return true;
}

int AppDelegate::frontLayerTag()
{
    TSScene* running = TSDirector::sharedDirector()->getRunningScene();
    TSArray* children = running ? running->getChildren() : nullptr;
    if (!children)
        return 0;
    int tag = 0;
    int best = -1;
    for (TSObject* object : *children) {
        auto* layer = dynamic_cast<TSLayer*>(object);
        if (layer && layer->getZOrder() > best) {
            best = layer->getZOrder();
            tag = layer->getTag();
        }
    }
    return tag;
}

void AppDelegate::applicationDidEnterBackground()
{
    TSDirector* director = TSDirector::sharedDirector();
    director->stopAnimation();

    // The cache forgets which sheet files it read (no frame goes), so that
    // the way back reads them again.
    VariableCell* cell = VariableCell::sharedVariableCell();
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& sheet : startupSheets(cell->getCurrentLanguage()))
        cache->removeSpriteFrameByName(cell->getPlistName(sheet));

    if (VariableBank::sharedVariableBank()->getIsPlayMusic())
        SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(0.0f);
    saveGame();
}

bool AppDelegate::saveGame()
{
    const int tag = frontLayerTag();
    const bool playing = GamePlayLayer::running() != nullptr;
    VariableBank::sharedVariableBank()->setFocusLayerTag(tag);
    m_backgroundSaved = GamePlayLayer::saveRunningGame();
    Journal::sharedJournal()->write("game", "save",
                                    {{"focus_tag", tag}, {"board", playing}, {"saved", m_backgroundSaved}});
    return m_backgroundSaved;
}

void AppDelegate::applicationWillEnterForeground()
{
    TSDirector::sharedDirector()->startAnimation();
    VariableBank* bank = VariableBank::sharedVariableBank();
    // Only a save that was written is read back: after one that failed the
    // files hold an older state, and the game goes on from the one in memory
    // (the next save tries again).
    if (m_backgroundSaved)
        bank->resetInfoFromFile();
    loadStartupSheets();
    if (bank->getIsPlayMusic())
        SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(1.0f);
    Journal::sharedJournal()->write("game", "restore", {{"reloaded", m_backgroundSaved}});
}
