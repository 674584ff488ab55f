// The test build of the program: it starts with the directories' addresses
// and a certificate in its environment, runs and ends like corvanta.exe.
#include <gtest/gtest.h>

#include "tests/e2e/player.h"
#include "tests/support/tls_server.h"

namespace {

TEST(TestBuild, StartsWithItsVariablesAndEndsCleanly) {
    Player player;
    ASSERT_TRUE(player.Prepare({}, std::string(), PlayerBuild::TestBuild));
    EXPECT_TRUE(player.box.Exists(L"corvanta_testbuild.exe"));
    EXPECT_TRUE(player.box.Exists(L"lib"));
    player.variables = {{L"CORVANTA_TEST_BASES", L"radio-browser=http://127.0.0.1:9;tunein=http://127.0.0.1:9"},
                        {L"CORVANTA_TEST_CERT", TlsServerCertificatePath()}};
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilRunning());
    EXPECT_EQ(player.Close(), 0);
}

}  // namespace
