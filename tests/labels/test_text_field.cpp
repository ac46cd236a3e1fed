/*
 * Drives an editable text label through direct insert and delete calls, through setString, and
 * through SDL events drained by the main loop. The fixture gives each test a fresh, empty field
 * whose delegate logs every edit offered to it and answers with veto flags the test can flip
 * between calls. Results are read in two places: the field's own string holds the typed text,
 * while the base label's string holds what is displayed, which may be a placeholder or bullets.
 * Typed events reach the field only while it is attached to the input method, so a test attaches
 * before it pushes any.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "input/IMEDispatcher.h"
#include "labels/TSTextFieldTTF.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** Records the edits it is told of and vetoes those it is told to. */
class Editor : public TSTextFieldDelegate {
public:
    // Returning true refuses the action in each of these callbacks, so with all flags at their
    // default false the delegate lets everything through.
    bool onTextFieldAttachWithIME(TSTextFieldTTF*) override { return vetoAttach; }
    bool onTextFieldDetachWithIME(TSTextFieldTTF*) override { return vetoDetach; }
    bool onTextFieldInsertText(TSTextFieldTTF*, const char* text, int length) override
    {
        // Exactly `length` bytes are copied, so the log does not depend on where the text is
        // terminated. Logging comes before the answer, so a refused insertion is recorded too.
        inserted.emplace_back(text, static_cast<size_t>(length));
        // A line feed arrives as an insertion of its own, and the separate flag lets a test refuse
        // it while accepting the text in front of it.
        return std::string(text, static_cast<size_t>(length)) == "\n" ? vetoLineFeed : vetoInsert;
    }
    bool onTextFieldDeleteBackward(TSTextFieldTTF*, const char* text, int length) override
    {
        // As with insertions, a vetoed deletion still leaves an entry here.
        deleted.emplace_back(text, static_cast<size_t>(length));
        return vetoDelete;
    }
    bool onDraw(TSTextFieldTTF*) override { return vetoDraw; }

    bool vetoAttach = false;
    bool vetoDetach = false;
    bool vetoInsert = false;
    bool vetoLineFeed = false;
    bool vetoDelete = false;
    bool vetoDraw = false;
    std::vector<std::string> inserted;
    std::vector<std::string> deleted;
};

/** Hears the keyboard notifications. */
class KeyboardWatcher : public TSIMEDelegate {
public:
    void keyboardWillShow(TSIMEKeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(TSIMEKeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(TSIMEKeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(TSIMEKeyboardNotificationInfo& info) override { note("didHide", info); }

    std::vector<std::string> seen;
    // Holds a copy of the latest notification only; after a show, that is the one from didShow.
    TSIMEKeyboardNotificationInfo last;

private:
    void note(const char* what, TSIMEKeyboardNotificationInfo& info)
    {
        seen.emplace_back(what);
        last = info;
    }
};

class TextField : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before a field is built.
        if (HasFatalFailure())
            return;
        field = new TSTextFieldTTF();
        ASSERT_TRUE(field->initWithString("", "DejaVu Sans", 20));
        field->setDelegate(&editor);
    }

    void TearDown() override
    {
        // The field is still null when SetUp stopped early. Releasing it here also ends its use of
        // `editor`, which is destroyed later with the fixture.
        if (field)
            field->release();
        DirectorTestFixture::TearDown();
    }

    /** What the label shows (the field's own getString gives the typed text). */
    const char* shown() { return field->TSLabelTTF::getString(); }

    TSTextFieldTTF* field = nullptr;
    Editor editor;
};

} // namespace

TEST_F(TextField, ThePlaceholderShowsWhileTheTextIsEmpty)
{
    field->setPlaceHolder("Your name");
    EXPECT_STREQ("Your name", shown());
    EXPECT_STREQ("", field->getString());
    // A width above zero shows that the placeholder was really laid out, not merely stored.
    EXPECT_GT(field->getContentSize().width, 0);
    field->insertText("Ann", 3);
    EXPECT_STREQ("Ann", shown());
    EXPECT_STREQ("Ann", field->getString());
    EXPECT_STREQ("Ann", field->getContentText());
    EXPECT_EQ(3, field->getCharCount());
    // A new placeholder shows only while the text is empty.
    field->setPlaceHolder("Nickname");
    EXPECT_STREQ("Ann", shown());
    // Null clears the text just as an empty string would, which brings up the placeholder that was
    // set while "Ann" was showing.
    field->setString(nullptr);
    EXPECT_STREQ("Nickname", shown());
    EXPECT_EQ(0, field->getCharCount());
    EXPECT_STREQ("Nickname", field->getPlaceHolder());
}

TEST_F(TextField, ALineFeedEndsTheInput)
{
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(m_view->isIMEKeyboardOpen());
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAttached(field));

    // The line feed asks to go on; vetoed, the field stays attached.
    editor.vetoLineFeed = true;
    // The text is cut at the first line feed: "ab" is offered, then "\n" by itself, and "cd" is
    // dropped even though the veto keeps the field attached.
    field->insertText("ab\ncd", 5);
    EXPECT_STREQ("ab", field->getString());
    EXPECT_EQ((std::vector<std::string>{"ab", "\n"}), editor.inserted);
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAttached(field));

    // A vetoed insertion also suppresses that call's line feed.
    editor.inserted.clear();
    editor.vetoLineFeed = false;
    editor.vetoInsert = true;
    field->insertText("xyz\n", 4);
    EXPECT_STREQ("ab", field->getString());
    EXPECT_EQ((std::vector<std::string>{"xyz"}), editor.inserted);
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAttached(field));

    editor.vetoInsert = false;
    // With nothing vetoed, "c" joins "ab" to give "abc", the line feed detaches the field and
    // closes the keyboard, and "d" is dropped.
    field->insertText("c\nd", 3);
    EXPECT_STREQ("abc", field->getString());
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAttached(field));
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());

    // The delegate may keep the field from attaching or detaching.
    editor.vetoAttach = true;
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());
    editor.vetoAttach = false;
    ASSERT_TRUE(field->attachWithIME());
    editor.vetoDetach = true;
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(m_view->isIMEKeyboardOpen());
    editor.vetoDetach = false;
    EXPECT_TRUE(field->detachWithIME());
}

TEST_F(TextField, DeletingRemovesOneUtf8Character)
{
    field->setPlaceHolder("empty");
    field->deleteBackward(); // nothing to delete: the delegate is not asked
    EXPECT_TRUE(editor.deleted.empty());

    field->setString("a\xE2\x82\xAC"); // a€
    // Four bytes but two characters: one for "a" and one for the three-byte euro sign.
    EXPECT_EQ(2, field->getCharCount());
    editor.vetoDelete = true;
    field->deleteBackward();
    EXPECT_STREQ("a\xE2\x82\xAC", field->getString());
    editor.vetoDelete = false;
    // One call removes all three bytes of the euro sign, taking the count from 2 to 1.
    field->deleteBackward();
    EXPECT_STREQ("a", field->getString());
    EXPECT_EQ(1, field->getCharCount());

    field->setString("\xE2\x82\xAC");
    // The log already holds the vetoed and the accepted deletion from above, so it is emptied to
    // let the next check see a single entry.
    editor.deleted.clear();
    field->deleteBackward();
    EXPECT_EQ((std::vector<std::string>{"\xE2\x82\xAC"}), editor.deleted);
    EXPECT_STREQ("", field->getString());
    EXPECT_EQ(0, field->getCharCount());
    EXPECT_STREQ("empty", shown());

    // A text of stray continuation bytes goes at once: they follow no lead byte.
    field->setString("\x80\x80");
    field->deleteBackward();
    EXPECT_STREQ("", field->getString());
}

TEST_F(TextField, SecureTextShowsABulletPerByte)
{
    field->setString("\xC3\xA9z"); // éz: three bytes, two characters
    field->setSecureTextEntry(true);
    EXPECT_TRUE(field->isSecureTextEntry());
    // Each bullet takes three bytes in UTF-8, so the three bytes of text show as nine, while the
    // typed text and its character count stay as they were.
    EXPECT_STREQ("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", shown());
    EXPECT_STREQ("\xC3\xA9z", field->getString());
    EXPECT_EQ(2, field->getCharCount());
    field->insertText("!", 1);
    // The text is now four bytes long, giving four bullets of three bytes each.
    EXPECT_EQ(12u, std::strlen(shown()));
    field->setSecureTextEntry(false);
    EXPECT_STREQ("\xC3\xA9z!", shown());
}

TEST_F(TextField, ThePlaceholderIsDrawnInItsOwnColour)
{
    // Drawn with the director's projection: 2 pixels per point.
    auto brightest = [&] {
        // Clearing to black means that any brightness found comes from the field.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        field->visit();
        const std::vector<uint8_t> pixels = readPixels(0, 0, 400, 200);
        int best = 0;
        // Steps through four-byte pixels and looks at green, the one channel that both the
        // placeholder colour (0, 100, 0) and white text light up. Taking the maximum picks solid
        // glyph pixels over blended edges.
        for (size_t p = 0; p < pixels.size(); p += 4)
            best = std::max(best, static_cast<int>(pixels[p + 1]));
        return best;
    };
    // A zero anchor puts the label's lower left corner at its position, so the text extends up and
    // right into the area read back.
    field->setAnchorPoint(TSPoint(0, 0));
    field->setPosition(TSPoint(10, 10));
    field->setPlaceHolder("WWWW");
    field->setPlaceHolderColor(tsColorRGB8{0, 100, 0});
    const int placeholder = brightest();
    EXPECT_NEAR(100, placeholder, 8);
    EXPECT_EQ(255, field->getColor().g); // the field's colour is back
    field->setString("WWWW");
    EXPECT_GT(brightest(), 240);
    editor.vetoDraw = true;
    // A vetoed draw leaves the cleared background untouched.
    EXPECT_EQ(0, brightest());
}

TEST_F(TextField, TypedKeysReachTheAttachedFieldThroughSDL)
{
    // The watcher must exist before the field attaches, or it would miss the show notifications.
    KeyboardWatcher watcher;
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_EQ((std::vector<std::string>{"willShow", "didShow"}), watcher.seen);
    // No on-screen keyboard: one of no height along the bottom of the visible area.
    EXPECT_TRUE(watcher.last.end.equals(Rect(0, 0, 320, 0)));
    EXPECT_FLOAT_EQ(0.0f, watcher.last.duration);

    // SDL copies the event into its queue, so passing the address of a local is fine.
    auto push = [](SDL_Event event) { SDL_PushEvent(&event); };
    auto text = [&](const char* typed) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event has a fixed-size text buffer; snprintf cuts longer input to fit and terminates
        // it.
        std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
        push(event);
    };
    auto key = [&](SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        push(event);
    };
    text("h\xC3\xA9");
    key(SDLK_BACKSPACE);
    text("ey");
    key(SDLK_RETURN);
    // Nothing has been handled until this call, which takes the four queued events in order: "hé"
    // is typed, backspace removes the two-byte é, "ey" completes "hey", and Return ends the input.
    TSMainLoop::sharedMainLoop()->pumpEvents();

    EXPECT_STREQ("hey", field->getString());
    EXPECT_EQ((std::vector<std::string>{"h\xC3\xA9", "ey", "\n"}), editor.inserted);
    EXPECT_EQ((std::vector<std::string>{"\xC3\xA9"}), editor.deleted);
    // Return ended the input: the field left the keyboard, which hid.
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());
    EXPECT_EQ((std::vector<std::string>{"willShow", "didShow", "willHide", "didHide"}), watcher.seen);
    // Typing after the field has detached must not change it.
    text("lost");
    TSMainLoop::sharedMainLoop()->pumpEvents();
    EXPECT_STREQ("hey", field->getString());
}
