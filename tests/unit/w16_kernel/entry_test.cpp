// entry_test.cpp - the layer's entry, through a probe program of its own:
// the command line as the platform hands it, the previous instance, the
// exit status, and a missing machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child.h"
#include "temp_machine.h"

namespace {

struct Child {
  pid_t pid = -1;
  int input = -1;   // the child's standard input, for writing
  int output = -1;  // the child's standard output and error, for reading
};

// Starts the probe with ARGS, W16_MACHINE set to MACHINE.
Child Start(const std::vector<std::string>& args, const std::string& machine) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  zubtest::ChildOptions options;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("W16_MACHINE=", 0) != 0) options.env.push_back(*e);
  options.env.push_back("W16_MACHINE=" + machine);
  options.input = in[0];
  options.output = out[1];
  Child child;
  child.pid = zubtest::StartChild(ENTRY_PROBE, args, options);
  close(in[0]);
  close(out[1]);
  child.input = in[1];
  child.output = out[0];
  return child;
}

// Reads the child's output up to and with the line that starts with PREFIX
// (or to its end when PREFIX is empty).
std::string ReadUntil(const Child& child, const std::string& prefix) {
  return zubtest::ReadOutput(child.output, prefix);
}

int Finish(Child& child) {
  close(child.input);
  close(child.output);
  return zubtest::WaitChild(child.pid, "the entry probe");
}

TEST(Entry, CommandLineHandlesAndExitStatus) {
  zubtest::TempMachine machine;
  struct Row {
    std::vector<std::string> args;
    const char* line;
  } rows[] = {
      {{}, ""},
      {{"-C"}, "-C"},
      {{"-X", "pkg.zub", "-C"}, "-X pkg.zub -C"},
      {{"-C\t-M"}, "-C\t-M"},          // a tab inside an argument stays a tab
      {{"-X", "a  b.zub"}, "-X a  b.zub"},  // inner blanks pass unchanged
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    Child child = Start(rows[i].args, machine.folder());
    ASSERT_GT(child.pid, 0) << "row " << i;
    std::string out = ReadUntil(child, "");
    int status = Finish(child);
    EXPECT_NE(out.find("instance=1 previous=0 show=1\n"), std::string::npos) << "row " << i << "\n" << out;
    EXPECT_NE(out.find(std::string("line=[") + rows[i].line + "]\n"), std::string::npos)
        << "row " << i << "\n" << out;
    EXPECT_NE(out.find("file=Z:\\"), std::string::npos) << "row " << i << "\n" << out;
    EXPECT_EQ(status, static_cast<int>(std::string(rows[i].line).size())) << "row " << i;
  }
}

TEST(Entry, ASecondInstanceSeesThePreviousOne) {
  zubtest::TempMachine machine;
  Child first = Start({"hold"}, machine.folder());
  ASSERT_GT(first.pid, 0);
  std::string out = ReadUntil(first, "file=");
  EXPECT_NE(out.find("previous=0"), std::string::npos) << out;

  Child second = Start({"x"}, machine.folder());
  std::string secondOut = ReadUntil(second, "");
  Finish(second);
  EXPECT_NE(secondOut.find("previous=1"), std::string::npos) << secondOut;

  EXPECT_EQ(Finish(first), 4);
  // Once the first has ended, a new one is the only instance again.
  Child third = Start({}, machine.folder());
  std::string thirdOut = ReadUntil(third, "");
  Finish(third);
  EXPECT_NE(thirdOut.find("previous=0"), std::string::npos) << thirdOut;
}

TEST(Entry, WithoutAMachineOneLineAndStatus2) {
  Child child = Start({"-C"}, "/nonexistent/machine/folder");
  ASSERT_GT(child.pid, 0);
  std::string out = ReadUntil(child, "");
  EXPECT_EQ(Finish(child), 2);
  EXPECT_EQ(out.find("line="), std::string::npos) << out;  // WinMain never ran
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;  // exactly one line
}

}  // namespace
