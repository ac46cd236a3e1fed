#ifndef TESSERA_STARS_COMMON_SYSTEMMESSAGEBOX_H
#define TESSERA_STARS_COMMON_SYSTEMMESSAGEBOX_H

#include <string>

/**
 * The system's message box, for what the program must say before it has a
 * window of its own (a writable folder another program plays on): SDL's,
 * which puts each line of its text on one line of its own, as wide as that
 * line. The text is therefore wrapped first to a number of columns that
 * fits the display: a character of the wide scripts (Chinese, Japanese,
 * Korean) takes two columns, any other one, and a column is taken as
 * kColumnPixels pixels, more than the system box's fonts give it.
 */
class SystemMessageBox {
public:
    /** The pixels a column may take in the system box's font, at most. */
    static constexpr int kColumnPixels = 10;
    /** The most columns a line is given, however wide the display: longer lines read badly. */
    static constexpr int kMostColumns = 60;
    /** The fewest, however narrow the display. */
    static constexpr int kFewestColumns = 16;

    /** The columns of a line of text on a display that many pixels wide (0: unknown). */
    static int columnsFor(int displayWidth);
    /** The columns that a line of UTF-8 text takes. */
    static int columnsOf(const std::string& line);
    /**
     * The text broken into lines of at most `columns` columns: between
     * words at spaces (which the break takes), between two wide
     * characters, and after a '/' or anywhere in a word longer than a line;
     * never before a closing mark of the wide scripts (a full stop, a comma,
     * a closing bracket), which stays on its line even past the end. Line
     * breaks of the text stay.
     */
    static std::string wrap(const std::string& text, int columns);

    /**
     * Shows an error box of that title and text (wrapped to the display
     * with columnsFor) and waits until the user closes it; false with the
     * reason in `error` when it could not be shown: SDL's, or why the
     * display cannot be reached (TSEGLView::getDisplayUsableArea: within a
     * few seconds, a display that does not answer is not waited on).
     * `wrapped` gets the text as shown.
     */
    static bool show(const std::string& title, const std::string& text, std::string* wrapped, std::string* error);
};

#endif
