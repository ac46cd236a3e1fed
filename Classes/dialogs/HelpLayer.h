#ifndef TESSERA_GAME_HELPLAYER_H
#define TESSERA_GAME_HELPLAYER_H

#include <string>

#include "dialogs/DialogOpener.h"
#include "dialogs/ScreenFit.h"
#include "gui/UIPageView.h"
#include "scene/TSLayer.h"

namespace tessera {
class TSMenu;
class TSMenuItemSprite;
class TSObject;
} // namespace tessera

/**
 * The rules, page by page over the main menu: four pages of pictures and
 * texts turned by a sideways drag, a dot for each page (the current one
 * lit), a close button and a contact button that opens the feedback mail.
 * A player who has never started a game gets a fifth page whose start
 * picture starts the first game; closing this help, by either button or
 * the back key, gives that player 500 coins once, clears the first-time
 * flag, saves and starts play. Any later help only gives the menu back.
 *
 * The main menu adds it to the running scene (tag kTagHelp) with its menus
 * and water off. What closing hands back is done by the close itself, while
 * the scene runs; a help that goes otherwise (the program ending) hands
 * back nothing.
 */
class HelpLayer : public tessera::TSLayerColor, public ScreenFit {
public:
    static constexpr int kPageCount = 4;
    static constexpr int kFirstGamePageCount = 5;
    static constexpr int kFirstGameCoins = 500;

    static HelpLayer* create(DialogOpener* opener = nullptr);
    ~HelpLayer() override;

    bool init() override;
    void onEnter() override;

    void onContact(tessera::TSObject* sender);
    /** The close and start buttons; the back key calls it with a null sender, which plays no click. */
    void onClose(tessera::TSObject* sender);
    /** A page turn has ended (also a drag that sprang back): the dots and the start button follow the page. */
    void onPageTurned(tessera::TSObject* sender, tessera::ui::PageViewEventType type);

    /** The pages shown: 5 for a first-time player, else 4. */
    int getPageCount() const { return m_pageCount; }
    tessera::ui::PageView* getPageView() const { return m_pageView; }
    tessera::TSMenuItemSprite* getStartButton() const { return m_startButton; }
    /** The dots as "1" (lit) and "0", the first page's first. */
    std::string litDots() const;

private:
    /** A page of the picture `frame` with the texts `rules` (key and its top's distance from the top edge). */
    tessera::ui::Layout* picturePage(const char* frame,
                                     std::initializer_list<std::pair<const char*, float>> rules) const;
    void journalPage() const;
    /** Every part of the help hangs from the top edge. */
    void relayout(float rise) override;

    tessera::ui::PageView* m_pageView = nullptr;
    tessera::TSMenu* m_menu = nullptr;
    tessera::TSMenuItemSprite* m_startButton = nullptr;
    int m_pageCount = kPageCount;
    bool m_closed = false;
    bool m_shown = false;
    OpenerHold m_opener;
};

#endif
