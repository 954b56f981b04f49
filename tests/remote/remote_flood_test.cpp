// The remote server's memory stays bounded whatever its clients send: the
// headless program, flooded over 60 connections by clients that never read
// what it answers, measured by its resident memory. A short flood here;
// bench/remote_run floods for 30 s and prints the figures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <iostream>

#include "remote/remote_settings.h"
#include "tests/remote/remote_flood.h"

namespace {
constexpr int kConnections = 60;  // Near the server's cap of 64.
constexpr int kFloodMs = 4000;

TEST(RemoteFlood, ServerMemoryStaysBounded) {
  // The server's own ceiling (every connection at its caps at once, which
  // a flood hardly reaches), plus a margin for what Qt and the allocator
  // keep besides: far below the hundreds of MiB these floods reached in as
  // many seconds while the server was unbounded.
  const long ceilingKiB = static_cast<long>(RemoteSettings{}.memoryCeiling() / 1024);
  const long limitKiB = ceilingKiB + 32L * 1024;
  for (const FloodCase& flood : kFloodCases) {
    ServerProgram server(STEPPER_PANEL_PROGRAM);
    ASSERT_TRUE(server.started()) << server.diagnostics().toStdString();
    const FloodFigures figures = RunFlood(server, flood, kConnections, kFloodMs);
    std::cout << Describe(flood, figures) << '\n';
    EXPECT_GT(figures.beforeKiB, 0) << flood.name;
    EXPECT_LT(figures.peakKiB - figures.beforeKiB, limitKiB) << Describe(flood, figures);
    EXPECT_TRUE(ServesPage(server.port())) << flood.name << ": the server no longer answers";
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
