// Fixed boards and script taps for runs of the game program: the board file
// of --board and the design points of the stars of a settled board.
#ifndef TESSERA_TESTS_CLASSES_PROGRAMBOARDSUPPORT_H
#define TESSERA_TESTS_CLASSES_PROGRAMBOARDSUPPORT_H

#include <functional>
#include <string>
#include <vector>

namespace programboard {

/** A board file of the colours `colour(row, col)`, the top row first. */
inline std::string boardText(const std::function<int(int, int)>& colour)
{
    std::string text = "# a fixed board\n";
    for (int row = 9; row >= 0; --row) {
        for (int col = 0; col < 10; ++col)
            text += static_cast<char>('0' + colour(row, col));
        text += '\n';
    }
    return text;
}

/** The design point of the star resting at (row, col), as "X Y". */
inline std::string at(int row, int col)
{
    return std::to_string(32 * col + 16) + " " + std::to_string(32 * row + 66);
}

/** The frames run back to back, 1/60 s each: the intro and the fall-in are over by frame 400. */
const int kPlayFrame = 400;

inline std::vector<std::string> gameArguments(const std::string& board, const std::string& script)
{
    return {"--board", board, "--fixed-dt", "0.0166667", "--seed", "7", "--script", script};
}

} // namespace programboard

#endif
