// Runs the save-file tool savedump (tools/savedump) on files and reads its
// "key = value" lines: an independent reading of what the game saved.
#ifndef TESSERA_TESTS_CLASSES_SAVEDUMPTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_SAVEDUMPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace savedump_test {

using Lines = std::vector<std::pair<std::string, std::string>>;

struct ToolRun {
    int status = -1;
    std::string output;
};

/** Runs the decode tool on the files. */
inline ToolRun runTool(const std::vector<std::string>& files)
{
    std::string command = TESSERA_SAVEDUMP_PROGRAM;
    for (const std::string& file : files)
        command += " '" + file + "'";
    command += " 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/**
 * The tool's "key = value" lines of one file, but the file's digest
 * ("digest = <hex>", "digest_check = ...") and the digests a save's state
 * names of its other files ("digest:<file> = <hex>"), which say nothing of
 * the game.
 */
inline Lines decoded(const std::string& file)
{
    const ToolRun run = runTool({file});
    EXPECT_EQ(run.status, 0) << file;
    Lines lines;
    size_t start = 0;
    while (start < run.output.size()) {
        const size_t end = run.output.find('\n', start);
        const std::string line = run.output.substr(start, end - start);
        const size_t equals = line.find(" = ");
        EXPECT_NE(equals, std::string::npos) << line;
        const std::string key = equals != std::string::npos ? line.substr(0, equals) : std::string();
        if (equals != std::string::npos && key != "digest" && key != "digest_check" &&
            key.rfind("digest:", 0) != 0)
            lines.emplace_back(line.substr(0, equals), line.substr(equals + 3));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return lines;
}

} // namespace savedump_test

#endif
