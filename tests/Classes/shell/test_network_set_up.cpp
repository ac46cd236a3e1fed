// The program's HTTPS trust: a CA file's good certificates are trusted
// whatever damaged blocks sit beside them, each damaged one is reported by
// its place, and only a file with no good certificate stops the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameProgram.h"
#include "TestHttpServer.h"

using namespace tessera_test;

namespace {

using CaFile = GameProgramTest;

const char kBegin[] = "-----BEGIN CERTIFICATE-----\n";
const char kEnd[] = "-----END CERTIFICATE-----\n";
const std::string kDamaged = std::string(kBegin) + "bm90IGEgY2VydGlmaWNhdGU=\n" + kEnd;

} // namespace

TEST_F(CaFile, GoodCertificatesAreTrustedAndEachDamagedBlockIsReportedByItsPlace)
{
    std::string error;
    ASSERT_TRUE(TestHttpServer::makeCertificates(folder.path(), &error)) << error;
    TestHttpServer server;
    ASSERT_TRUE(server.start(TestHttpServer::Options::https(folder / "server.pem", folder / "server.key"), &error))
        << error;
    const std::string ca = folder.read("ca.pem");
    const std::string cutShort = ca.substr(0, ca.size() / 2) + "\n";
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> damaged; // "block:line" of each block reported
    } cases[] = {
        {"a damaged block first", kDamaged + ca, {"1:1"}},
        {"the good one between damaged ones", "# our CA\n" + kDamaged + ca + kDamaged, {"1:2", "3:"}},
        {"a block cut short before the good one", cutShort + ca, {"1:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "data");
        const std::string file = folder.write("mixed.pem", c.file);
        // The date comes in real time while the frames run back to back: the run holds until it has.
        const Outcome run =
            this->run({"--fixed-dt", "0.0166667", "--frames", "10", "--server", server.root(), "--ca-file", file,
                       "--script", script("await.txt", "0 await game daily_date\n")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(value(run.line("game", "daily_date"), "accepted"), "true") << run.journalText;
        std::vector<std::string> damaged;
        for (const Journal::Entry* line : run.lines("http", "ca_damaged")) {
            EXPECT_EQ(value(*line, "file"), file);
            damaged.push_back(value(*line, "block") + ":" + value(*line, "line"));
        }
        // The third block's line depends on the certificate's length: only its number is compared.
        for (std::string& place : damaged)
            if (place.rfind("3:", 0) == 0)
                place = "3:";
        EXPECT_EQ(damaged, c.damaged);
    }

    // Damaged blocks alone stop the start, naming them.
    const std::string none = folder.write("none.pem", kDamaged + cutShort);
    const Outcome run = this->run({"--frames", "3", "--ca-file", none});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot use the CA file: " + none + " holds no good PEM certificate (damaged: 1, 2)"),
              std::string::npos)
        << run.err;
}
