/*
 * Drives a TextField the way a player would, with taps and SDL keyboard events, and checks its
 * stored text, the label it shows, the events its listener gets and the drawn pixels. A typed
 * event goes from the SDL queue through pumpEvents to the field, whose text changes at once, while
 * the insert and delete events reach the listener at the next tick. Tests therefore tick before
 * they compare those events, but can read the text straight after type or key. Typing needs an
 * open keyboard, which attachedField gets by tapping the field.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "InputWidgetStage.h"
#include "TSMainLoop.h"
#include "gui/UITextField.h"

using namespace tessera;
using namespace tessera::ui;
using namespace tessera_test;

namespace {

class TextFieldWidget : public InputWidgetStage {
protected:
    /** A text field centred on (320, 480), listened to. */
    TextField* makeField()
    {
        TextField* field = TextField::create();
        field->addEventListener(&m_events, static_cast<SEL_TextFieldEvent>(&InputRecorder::onTextField));
        return stage(field, "f", 320, 480);
    }

    /** A field on the keyboard, its events so far forgotten. */
    TextField* attachedField()
    {
        TextField* field = makeField();
        tap(320, 480);
        // Delivers the waiting attach event, which would otherwise land in the list after the
        // clear.
        tick();
        m_events.events.clear();
        return field;
    }

    /** Text typed on the keyboard, as SDL hands it over. */
    static void type(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // SDL's text event holds a fixed-size array, so longer text is cut here, with the
        // terminator kept.
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        SDL_PushEvent(&event);
        TSMainLoop::sharedMainLoop()->pumpEvents();
    }

    static void key(SDL_Keycode code)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        SDL_PushEvent(&event);
        TSMainLoop::sharedMainLoop()->pumpEvents();
    }

    /** What the field's label shows. */
    static std::string shown(TextField* field)
    {
        // The qualified name picks the label's own getString, which gives the string on display:
        // marks for a password, the placeholder for an empty field.
        return static_cast<UITSTextField*>(field->getRendererNode())->TSLabelTTF::getString();
    }

    /** The brightest green of the pixels around the field, drawn now. */
    int brightest()
    {
        // Draws first, so that the pixels read include what changed since the last frame.
        drawScene();
        const std::vector<uint8_t> pixels = readPixels(200, 440, 240, 80);
        int best = 0;
        // A pixel takes four bytes, and p + 1 is its green.
        for (size_t p = 0; p < pixels.size(); p += 4)
            best = std::max(best, static_cast<int>(pixels[p + 1]));
        return best;
    }
};

} // namespace

TEST_F(TextFieldWidget, ATapAttachesTypedTextArrivesAndEachKindOfEventComesOnceAFrame)
{
    TextField* field = makeField();
    tap(320, 480);
    EXPECT_TRUE(m_view->isIMEKeyboardOpen());
    EXPECT_EQ((Events{"f:began", "f:ended"}), m_events.events); // the keyboard's events wait for the frame
    tick();
    EXPECT_EQ((Events{"f:began", "f:ended", "f:attach"}), m_events.events);

    m_events.events.clear();
    type("h\xC3\xA9");                // hé
    type("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    tick();
    EXPECT_STREQ("h\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC", field->getStringValue());
    EXPECT_EQ(shown(field), field->getStringValue());
    // Each backspace takes a whole character, three bytes here. The two give one delete event, as
    // the two typed pieces give one insert.
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    tick();
    // The second tick shows that an event already delivered is not repeated.
    tick();
    EXPECT_STREQ("h\xC3\xA9", field->getStringValue());
    EXPECT_EQ((Events{"f:insert", "f:delete"}), m_events.events);

    m_events.events.clear();
    key(SDLK_RETURN); // ends the input: no text, a detach
    tick();
    EXPECT_EQ((Events{"f:detach"}), m_events.events);
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());
    type("lost");
    tick();
    EXPECT_STREQ("h\xC3\xA9", field->getStringValue());
}

TEST_F(TextFieldWidget, ThePlaceholderShowsInItsColourWhileTheTextIsEmpty)
{
    TextField* field = attachedField();
    field->setPlaceHolder("WWWW");
    EXPECT_EQ("WWWW", shown(field));
    EXPECT_NEAR(127, brightest(), 8); // grey
    type("WW");
    tick();
    EXPECT_EQ("WW", shown(field));
    EXPECT_GT(brightest(), 240);
    EXPECT_GT(field->getSize().width, 0.0f);
    // No tick is needed: the placeholder is back as soon as the last character has gone.
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    EXPECT_EQ("WWWW", shown(field));
    EXPECT_NEAR(127, brightest(), 8);
}

TEST_F(TextFieldWidget, TheMaximumLengthCountsWholeCharacters)
{
    const std::string e = "\xC3\xA9";             // é, 2 bytes
    const std::string sun = "\xE6\x97\xA5";       // 日, 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // 😀, 4 bytes
    struct Case {
        int max;
        std::string before;
        std::string typed;
        std::string after;
    };
    // In the case of 2 with "a" before, the four-byte smile takes the second place and the b is
    // dropped. A limit counted in bytes would have refused the smile or cut it apart.
    const Case cases[] = {
        {5, "abc", "defg", "abcde"},         {5, "abcde", "f", "abcde"},
        {2, "", sun + sun + sun, sun + sun}, {3, "", e + e + e + e, e + e + e},
        {2, "a", smile + "b", "a" + smile},  {3, e, smile + sun + "x", e + smile + sun},
        {4, "", "ab" + smile, "ab" + smile},
    };
    TextField* field = attachedField();
    field->setMaxLengthEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The limit goes in before the text, so that each starting text is measured against its
        // own case's limit, not the previous one.
        field->setMaxLength(c.max);
        field->setText(c.before);
        type(c.typed.c_str());
        EXPECT_EQ(c.after, field->getStringValue());
    }

    // Set by the program: cut at the same count.
    const std::pair<std::string, std::string> texts[] = {{"abcdef", "abc"},
                                                         {sun + sun + sun + "x", sun + sun + sun},
                                                         {e + e + e + e, e + e + e},
                                                         {smile + smile + smile + smile, smile + smile + smile},
                                                         {"ab", "ab"}};
    field->setMaxLength(3);
    for (const auto& text : texts) {
        SCOPED_TRACE(text.first);
        field->setText(text.first);
        EXPECT_EQ(text.second, field->getStringValue());
    }
    field->setText("abcdef");
    // The text is stored as "abc" under the limit of 3; lowering the limit shortens it to "ab"
    // without another setText.
    field->setMaxLength(2);
    EXPECT_STREQ("ab", field->getStringValue());
}

TEST_F(TextFieldWidget, PasswordModeShowsOneMarkPerCharacter)
{
    TextField* field = attachedField();
    field->setPasswordEnabled(true);
    field->setText("ab");
    EXPECT_EQ("**", shown(field));
    EXPECT_STREQ("ab", field->getStringValue());
    type("\xE6\x97\xA5"); // one character of three bytes
    EXPECT_EQ("***", shown(field));
    key(SDLK_BACKSPACE);
    EXPECT_EQ("**", shown(field));

    field->setPasswordStyleText("#");
    EXPECT_EQ("##", shown(field));
    // An empty string, a space, two characters, a two-byte character and two control characters:
    // each leaves the # in place.
    for (const char* refused : {"", " ", "ab", "\xC3\xA9", "\x7F", "\x1B"}) {
        field->setPasswordStyleText(refused);
        EXPECT_EQ("##", shown(field)) << refused;
    }

    // Full: typing more keeps the mask as it is.
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    // The text is "ab" here, so of "cde" only the c fits, which makes three marks.
    type("cde");
    type("f");
    EXPECT_STREQ("abc", field->getStringValue());
    EXPECT_EQ("###", shown(field));
}

TEST_F(TextFieldWidget, TheTouchAreaTakesTouchesAroundTheFieldAndACloneShowsTheSameText)
{
    TextField* field = makeField();
    // The size has no effect until the touch area is enabled. The tapped point is 80 above the
    // field's centre, within the 100 that half of this height gives.
    field->setTouchSize(TSSize(300, 200));
    tap(320, 560); // above the label
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());
    field->setTouchAreaEnabled(true);
    tap(320, 560);
    EXPECT_TRUE(m_view->isIMEKeyboardOpen());
    field->detachWithIME();
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());

    field->setFontSize(30);
    field->setPlaceHolder("name");
    field->setText("Ada");
    auto* copy = static_cast<TextField*>(field->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("Ada", copy->getStringValue());
    EXPECT_STREQ("name", copy->getPlaceHolder());
    // The heights stand in for the font size, which is not compared directly.
    EXPECT_EQ(field->getSize().height, copy->getSize().height);
}
