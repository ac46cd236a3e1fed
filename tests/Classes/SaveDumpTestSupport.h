// Runs the save-file tool savedump (tools/savedump) on files and reads its
// "key = value" lines and its checks of a folder of saves: an independent
// reading of what the game saved.
#ifndef TESSERA_TESTS_CLASSES_SAVEDUMPTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_SAVEDUMPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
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
 * The "key = value" lines of the tool's output for one file, but the file's
 * digest ("digest = <hex>", "digest_check = ...") and the digests a save's
 * state names of its other files ("digest:<file> = <hex>"), which say
 * nothing of the game.
 */
inline Lines gameLines(const std::string& output)
{
    Lines lines;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        const size_t equals = line.find(" = ");
        EXPECT_NE(equals, std::string::npos) << line;
        const std::string key = equals != std::string::npos ? line.substr(0, equals) : std::string();
        if (equals != std::string::npos && key != "digest" && key != "digest_check" &&
            key.rfind("digest:", 0) != 0)
            lines.emplace_back(line.substr(0, equals), line.substr(equals + 3));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

/** The tool's reading of one file (gameLines). */
inline Lines decoded(const std::string& file)
{
    const ToolRun run = runTool({file});
    EXPECT_EQ(run.status, 0) << file;
    return gameLines(run.output);
}

/** The tool's output for each of several files or folders in one run (each after its "== PATH ==" line), by path. */
inline std::map<std::string, std::string> outputs(const std::vector<std::string>& paths, int* status = nullptr)
{
    const ToolRun run = runTool(paths);
    if (status)
        *status = run.status;
    std::map<std::string, std::string> found;
    if (paths.size() == 1)
        found[paths.front()] = run.output;
    for (size_t i = 0; paths.size() > 1 && i < paths.size(); ++i) {
        const std::string header = "== " + paths[i] + " ==\n";
        const size_t start = run.output.find(header);
        if (start == std::string::npos) {
            ADD_FAILURE() << "no output for " << paths[i];
            continue;
        }
        const size_t begin = start + header.size();
        const size_t end =
            i + 1 < paths.size() ? run.output.find("\n== " + paths[i + 1] + " ==\n", begin) : std::string::npos;
        found[paths[i]] = run.output.substr(begin, end == std::string::npos ? end : end - begin);
    }
    return found;
}

/**
 * The tool's lines of each save of a folder, by number ("== save N ==");
 * the digests its files' lines name (" digest=<hex>") are taken off into
 * `digests` by file name when given.
 */
inline std::map<int, std::vector<std::string>>
checkedSaves(const std::string& output, std::map<int, std::map<std::string, std::string>>* digests = nullptr)
{
    std::map<int, std::vector<std::string>> saves;
    int number = 0;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        if (line.rfind("== save ", 0) == 0) {
            number = std::stoi(line.substr(8));
            saves[number];
        } else if (!line.empty()) {
            const size_t digest = line.find(" digest=");
            if (digest != std::string::npos) {
                if (digests)
                    (*digests)[number][line.substr(0, line.find(" = "))] = line.substr(digest + 8);
                line.erase(digest);
            }
            saves[number].push_back(line);
        }
    }
    return saves;
}

} // namespace savedump_test

#endif
