// mkpkg_format_test.cpp - the pieces of mkpkg below its commands: the
// manifest's values, the package block written and read back, and the
// reader's answer to every cut of a package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "manifest.h"
#include "pkgimage.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(MkpkgVersion, MajorMinorOrAWord) {
  struct Row {
    const char* text;
    bool ok;
    uint16_t word;
  };
  const Row rows[] = {
      {"2.6", true, 0x0602}, {"2.5", true, 0x0502},   {"0x035A", true, 0x035A},
      {"858", true, 858},    {"010", true, 10},       {"255.255", true, 0xFFFF},
      {"0", true, 0},        {"65535", true, 0xFFFF}, {"65536", false, 0},
      {"256.0", false, 0},   {"2.x", false, 0},       {"2.", false, 0},
      {".6", false, 0},      {"-1", false, 0},        {"", false, 0},
      {"0x", false, 0},      {"2.6.1", false, 0},     {"0x1G", false, 0},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    uint16_t word = 0xABCD;
    EXPECT_EQ(mkpkg::ParseVersion(rows[row].text, &word), rows[row].ok) << "row " << row;
    if (rows[row].ok) {
      EXPECT_EQ(word, rows[row].word) << "row " << row;
    }
  }
}

class MkpkgManifest : public ::testing::Test {
 protected:
  bool Read(const std::string& text, mkpkg::Manifest* manifest, std::string* error) {
    std::ofstream(folder_ + "/manifest") << text;
    return mkpkg::ReadManifest(folder_ + "/manifest", "/beside/unzip.dll", manifest, error);
  }
  zubtest::TempMachine machine_;
  std::string folder_ = machine_.folder();
};

TEST_F(MkpkgManifest, TextsListsAndFilesInTheirOrder) {
  mkpkg::Manifest manifest;
  std::string error;
  ASSERT_TRUE(
      Read("# comment\n"
           "  title =  Update  \n"
           "welcome = One.\\x20\\x20\n"
           "welcome += Two\\n\\tThree \\\\ \\x41\n"
           "version = 2.6\n"
           "accept = 2.5\naccept = 90\n"
           "rename = A.OLD -> A.NEW\npreserve = TOOL\\*.INI\n"
           "dir = TOOL\ndir = IDB\n"
           "unzip = beside\n"
           "file system\\ole2.dll = files/OLE2.DLL\nzip TOOL\\X.DAT = x.zip\n",
           &manifest, &error))
      << error;
  EXPECT_EQ(manifest.title, "Update");
  EXPECT_EQ(manifest.welcome, "One.  Two\n\tThree \\ A");
  EXPECT_EQ(manifest.version, 0x0602);
  EXPECT_EQ(manifest.builds, (std::vector<uint16_t>{0x0502, 90}));
  ASSERT_EQ(manifest.renames.size(), 2u);
  EXPECT_EQ(manifest.renames[0], std::make_pair(std::string("A.OLD"), std::string("A.NEW")));
  EXPECT_EQ(manifest.renames[1], std::make_pair(std::string("TOOL\\*.INI"), std::string()));
  EXPECT_EQ(manifest.dirs, (std::vector<std::string>{"TOOL", "IDB"}));
  EXPECT_EQ(manifest.unzip, "/beside/unzip.dll");
  ASSERT_EQ(manifest.files.size(), 2u);
  EXPECT_EQ(manifest.files[0].name, "system\\ole2.dll");
  EXPECT_EQ(manifest.files[0].host, (fs::path(folder_) / "files/OLE2.DLL").string());
  EXPECT_FALSE(manifest.files[0].readyZip);
  EXPECT_TRUE(manifest.files[1].readyZip);
  EXPECT_EQ(manifest.files[1].origin.line, 14);
}

// A package written from every kind of field reads back the same, and every
// cut of it is refused with a message (the archives must be there too).
TEST(MkpkgImage, RoundTripAndEveryCut) {
  mkpkg::PackageImage image;
  image.reserved1 = "r1";
  image.title = "Title";
  image.record = "Record";
  image.welcome = "Welcome\n\nText";
  image.notFound = "Not found";
  image.version = 0x0602;
  image.numbers = {1, 0xFFFFFFFF};
  image.reservedPairs = {{"a", "b"}};
  image.renames = {{"TOOL\\*.INI", ""}, {"A", "B"}};
  image.dirs = {"TOOL"};
  image.builds = {0x0502, 0x035A};
  image.entries = {{"unzip.dll", 5, 5, 0}, {"TOOL\\X.DAT", 100, 7, 0}};
  const std::string header = mkpkg::EncodeHeader(image);
  const std::string file = "prefix" + header + "LIBRYARCHIVE";

  mkpkg::PackageImage back;
  std::string error;
  ASSERT_TRUE(mkpkg::DecodePackage(file, 6, &back, &error)) << error;
  EXPECT_EQ(back.title, image.title);
  EXPECT_EQ(back.welcome, image.welcome);
  EXPECT_EQ(back.numbers, image.numbers);
  EXPECT_EQ(back.renames, image.renames);
  EXPECT_EQ(back.builds, image.builds);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].archiveOffset, 6 + header.size());
  EXPECT_EQ(back.entries[1].archiveOffset, 6 + header.size() + 5);
  EXPECT_EQ(file.substr(back.entries[1].archiveOffset, 7), "ARCHIVE");

  for (size_t length = 0; length < file.size(); ++length) {
    error.clear();
    EXPECT_FALSE(mkpkg::DecodePackage(file.substr(0, length), 6, &back, &error))
        << "cut at " << length;
    EXPECT_FALSE(error.empty()) << "cut at " << length;
  }
}

TEST(MkpkgImage, RefusesWhatTheProgramRefuses) {
  mkpkg::PackageImage image;
  image.entries = {{"..\\X.DAT", 1, 0, 0}};
  std::string error;
  mkpkg::PackageImage back;
  EXPECT_FALSE(mkpkg::DecodePackage(mkpkg::EncodeHeader(image), 0, &back, &error));
  EXPECT_NE(error.find("'..'"), std::string::npos) << error;

  image.entries.clear();
  image.builds.assign(65, 0x0502);
  EXPECT_FALSE(mkpkg::DecodePackage(mkpkg::EncodeHeader(image), 0, &back, &error));
  EXPECT_NE(error.find("65 accepted builds"), std::string::npos) << error;

  image.builds.clear();
  image.title = std::string(64, 't');
  EXPECT_FALSE(mkpkg::DecodePackage(mkpkg::EncodeHeader(image), 0, &back, &error));
  EXPECT_NE(error.find("the title is 64 characters"), std::string::npos) << error;
}

// The marker is patched where the program reads it: in an ELF executable
// only a copy inside a loaded section counts (debug information repeats it).
TEST(MkpkgMarker, OnlyTheLoadedCopyCounts) {
  const std::string marker("_VezoZ_\0", 8);
  std::string plain = "xx" + marker + std::string(24, '\0') + "yy" + marker;
  EXPECT_EQ(mkpkg::FindMarkers(plain), (std::vector<size_t>{2, 36}));

  auto put = [](std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string elf(512, '\0');
  elf.replace(0, 4,
              "\x7f"
              "ELF");
  elf[4] = 2;                   // 64-bit
  elf[5] = 1;                   // little-endian
  put(elf, 0x28, 256, 8);       // section headers at 256
  put(elf, 0x3A, 64, 2);        // 64 bytes each
  put(elf, 0x3C, 2, 2);         // two of them
  elf.replace(100, 8, marker);  // in the loaded section
  elf.replace(180, 8, marker);  // in the debug section
  put(elf, 256 + 4, 1, 4);      // PROGBITS
  put(elf, 256 + 8, 2, 8);      // ALLOC
  put(elf, 256 + 0x18, 96, 8);  // offset
  put(elf, 256 + 0x20, 40, 8);  // size
  put(elf, 320 + 4, 1, 4);      // PROGBITS, not loaded
  put(elf, 320 + 0x18, 170, 8);
  put(elf, 320 + 0x20, 40, 8);
  EXPECT_EQ(mkpkg::FindMarkers(elf), (std::vector<size_t>{100}));
  // A section table that is not there: every copy counts, as in a plain file.
  put(elf, 0x28, 10000, 8);
  EXPECT_EQ(mkpkg::FindMarkers(elf), (std::vector<size_t>{100, 180}));
}

}  // namespace
