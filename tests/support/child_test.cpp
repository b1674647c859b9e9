// child_test.cpp - the tests' bounded child processes: a child that does not
// end is killed and named, a child keeps none of the test's descriptors, a
// wait for output gives up, and exit statuses come back as a shell gives them.
#include "child.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Child, AChildThatDoesNotEndIsKilledAndNamed) {
  int status = 0;
  EXPECT_NONFATAL_FAILURE(
      status = zubtest::WaitChild(zubtest::StartChild("/bin/sleep", {"30"}), "the sleeper", 1),
      "the sleeper: did not end within 1 s; killed");
  EXPECT_EQ(status, -1);
}

TEST(Child, ExitStatusesAsAShellGivesThem) {
  struct Row {
    const char* command;
    int status;
  } rows[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + 9}};
  for (const Row& row : rows) EXPECT_EQ(zubtest::RunShell(row.command), row.status) << row.command;
}

TEST(Child, AChildKeepsNoDescriptorOfTheTest) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // without close-on-exec, as a careless test makes it
  std::string listing = testing::TempDir() + "child_fds.txt";
  zubtest::ChildOptions options;
  options.outFile = listing;
  int status = zubtest::WaitChild(zubtest::StartChild("/bin/ls", {"/proc/self/fd"}, options), "ls");
  close(fds[0]);
  close(fds[1]);
  ASSERT_EQ(status, 0);
  int file = open(listing.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  char text[256] = {};
  ssize_t got = read(file, text, sizeof text - 1);
  close(file);
  ASSERT_GT(got, 0);
  // 0, 1 and 2, and the one ls opened to list the folder.
  EXPECT_STREQ(text, "0\n1\n2\n3\n");
}

TEST(Child, AWaitForOutputGivesUp) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  zubtest::ChildOptions options;
  options.output = fds[1];
  pid_t pid = zubtest::StartChild("/bin/sh", {"-c", "echo first; sleep 30"}, options);
  close(fds[1]);
  std::string text;
  EXPECT_NONFATAL_FAILURE(text = zubtest::ReadOutput(fds[0], "second", 1), "no line \"second...\"");
  EXPECT_EQ(text, "first\n");
  EXPECT_NONFATAL_FAILURE(zubtest::WaitChild(pid, "the shell", 1), "did not end");
  close(fds[0]);
}

}  // namespace
