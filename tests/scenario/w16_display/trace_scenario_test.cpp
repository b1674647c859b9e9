// trace_scenario_test.cpp - W16_TRACE gives the message queue, drawing and
// string calls of a real run one line each, "w16 AREA: Call(...)", as it
// gives those of the other areas: welcome_demo answering the Welcome dialog
// and setup reading an empty package, both headless.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "pkgencode.h"
#include "temp_machine.h"

namespace {

// The standard error of COMMAND, run with ENV, bounded in time by RunShell;
// each line, the first too, follows a line end.
std::string Traced(const zubtest::TempMachine& machine, const std::string& env,
                   const std::string& command) {
  const std::string err = machine.folder() + "/trace.err";
  zubtest::RunShell(env + " " + command + " >/dev/null 2>'" + err + "'");
  return "\n" + machine.readFile(err);
}

TEST(Trace, QueueDrawingAndStringCallsGiveOneLineEach) {
  zubtest::TempMachine machine;
  machine.writeFile(machine.folder() + "/script", "expect dialog 201\nclick 401\n");
  machine.writeFile(machine.folder() + "/none", "");
  machine.writeFile(machine.hostC("C:\\EMPTY.ZUB"), pkgencode::EncodeHeader(pkgencode::Header()));
  const std::string env = "W16_MACHINE='" + machine.folder() +
                          "' W16_DISPLAY=headless W16_TRACE=user,gdi,string W16_SCRIPT='" +
                          machine.folder();
  const std::string demo = Traced(machine, env + "/script'", WELCOME_DEMO);
  const std::string setup = Traced(machine, env + "/none'",
                                   "'" + std::string(ZUB_BIN_DIR) + "/setup' -X 'C:\\EMPTY.ZUB'");
  const struct {
    const std::string* run;
    const char* line;
  } rows[] = {
      {&demo, "w16 user: GetMessage("},      {&demo, "w16 user: TranslateMessage("},
      {&demo, "w16 user: DispatchMessage("}, {&demo, "w16 user: SendMessage("},
      {&demo, "w16 gdi: FillRect("},         {&demo, "w16 gdi: FrameRect("},
      {&demo, "w16 gdi: DrawIcon("},         {&setup, "w16 gdi: MoveTo("},
      {&setup, "w16 gdi: LineTo("},          {&setup, "w16 string: lstrlen("},
      {&setup, "w16 string: wvsprintf(\""},
  };
  for (size_t row = 0; row < sizeof rows / sizeof rows[0]; ++row)
    EXPECT_NE(rows[row].run->find(std::string("\n") + rows[row].line), std::string::npos)
        << "row " << row << ": " << rows[row].line << "\n"
        << rows[row].run->substr(0, 4000);
}

}  // namespace
