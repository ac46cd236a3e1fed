// The text of the system's message box, wrapped to columns that fit the
// display: English between words, Chinese and Japanese between characters,
// a folder's path after its slashes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/SystemMessageBox.h"

TEST(SystemMessageBox, TextIsWrappedToItsColumnsBetweenWordsAndWideCharactersNeverBeforeAClosingMark)
{
    const struct {
        const char* what;
        std::string text;
        int columns;
        std::string wrapped;
    } cases[] = {
        {"words", "Only one copy of the game can play on it at a time.", 20,
         "Only one copy of the\ngame can play on it\nat a time."},
        {"a folder", "/home/player/.local/share/tessera-stars/", 16,
         "/home/player/\n.local/share/\ntessera-stars/"},
        {"a word with no place to break", "abcdefghijkl", 5, "abcde\nfghij\nkl"},
        {"Chinese, two columns a character", "游戏无法保存。请释放一些存储空间：下次保存时会再试。", 12,
         "游戏无法保存。\n请释放一些存\n储空间：下次\n保存时会再试。"},
        {"Japanese after a name in Latin letters, a small kana kept with the one before",
         "Tessera Stars はすでにこの保存フォルダで実行中です。", 16,
         "Tessera Stars は\nすでにこの保存フォ\nルダで実行中です。"},
        {"the text's own breaks", "One line.\n\n/tmp/x/", 40, "One line.\n\n/tmp/x/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wrapped = SystemMessageBox::wrap(c.text, c.columns);
        EXPECT_EQ(wrapped, c.wrapped);
        std::istringstream lines(wrapped);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(SystemMessageBox::columnsOf(line), c.columns + 2) << line;
    }
    // The display's width: two thirds of it, within the bounds.
    EXPECT_EQ(SystemMessageBox::columnsFor(1024), 60);
    EXPECT_EQ(SystemMessageBox::columnsFor(480), 32);
    EXPECT_EQ(SystemMessageBox::columnsFor(100), SystemMessageBox::kFewestColumns);
    EXPECT_EQ(SystemMessageBox::columnsFor(0), SystemMessageBox::kMostColumns);
}
