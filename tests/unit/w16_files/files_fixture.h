// files_fixture.h - one-line helpers for the file tests: a temporary
// machine, host files on its drives, and the layer's calls in short form.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "temp_machine.h"
#include "w16/layer.h"

namespace filetest {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { Open({}); }
  void TearDown() override { machine_.reset(); }

  // Opens a fresh machine with EXTRAINI appended to machine.ini.
  void Open(const std::string& extraIni) {
    machine_.reset();
    zubtest::MachineOptions options;
    options.extraIni = extraIni;
    machine_ = std::make_unique<zubtest::TempMachine>(options);
  }

  // The host path under the machine folder ("drive_c/ZUB25/VORA.EXE").
  std::string Host(const std::string& relative) const { return machine_->folder() + "/" + relative; }
  std::string Put(const std::string& relative, const std::string& content = "x") const {
    return machine_->writeFile(Host(relative), content);
  }
  std::string Read(const std::string& relative) const { return machine_->readFile(Host(relative)); }
  bool Exists(const std::string& relative) const { return fs::exists(Host(relative)); }
  void MakeDir(const std::string& relative) const { fs::create_directories(Host(relative)); }

  std::unique_ptr<zubtest::TempMachine> machine_;
};

}  // namespace filetest
