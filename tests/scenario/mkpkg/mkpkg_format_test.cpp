// mkpkg_format_test.cpp - the pieces of mkpkg below its commands: the
// manifest's values, the package block written and read back through
// setup's reader, the answer to every cut and to damage, and the marker
// search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "manifest.h"
#include "marker.h"
#include "package/package.h"
#include "pkgencode.h"
#include "pkgfile.h"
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

// The package as mkpkg reads it: through setup's reader, on a private
// machine of its own, from a package file in a host folder.
class MkpkgRead : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& bytes) {
    std::string path = folder_ + "/P.ZUB";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  std::string folder_ =
      (fs::temp_directory_path() / ("mkpkg-read-" + std::to_string(getpid()))).string();
};

pkgencode::Header EveryField() {
  pkgencode::Header image;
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
  image.entries = {{"unzip.dll", 5, 5}, {"TOOL\\X.DAT", 100, 7}};
  return image;
}

// A package written from every kind of field reads back the same, and a cut
// of it is refused with a message exactly where setup refuses it: anywhere
// before the end of the table (a cut archive is found when it is staged).
TEST_F(MkpkgRead, RoundTripAndEveryCut) {
  const std::string header = pkgencode::EncodeHeader(EveryField());
  const std::string file = header + "LIBRYARCHIVE";
  {
    mkpkg::PackageFileReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Write(file), &error)) << error;
    EXPECT_FALSE(reader.inSetup);
    EXPECT_STREQ(PackageTitle, "Title");
    EXPECT_STREQ(ReservedText1, "r1");
    EXPECT_STREQ(WelcomeText, "Welcome\n\nText");
    ASSERT_EQ(PackageNumberCount, 2);
    EXPECT_EQ(PackageNumbers[1], 0xFFFFFFFFu);
    ASSERT_EQ(RenameRules.count, 2);
    EXPECT_STREQ(RenameRules.firsts[0], "TOOL\\*.INI");
    EXPECT_STREQ(RenameRules.seconds[1], "B");
    ASSERT_EQ(AcceptedBuildCount, 2);
    EXPECT_EQ(AcceptedBuilds[1], 0x035A);
    ASSERT_EQ(PackageTable->count, 2);
    EXPECT_TRUE(PkgCarriesDecompressor());
    EXPECT_EQ(PackageTable->entry[0]->archiveOffset, header.size());
    EXPECT_EQ(PackageTable->entry[1]->archiveOffset, header.size() + 5);
    EXPECT_EQ(file.substr(PackageTable->entry[1]->archiveOffset, 7), "ARCHIVE");
  }
  for (size_t length = 0; length <= header.size(); ++length) {
    mkpkg::PackageFileReader reader;
    std::string error;
    EXPECT_EQ(reader.Open(Write(file.substr(0, length)), &error), length == header.size())
        << "cut at " << length << ": " << error;
    if (length < header.size()) {
      EXPECT_NE(error.find(length < 2 ? "neither a package" : "damaged package"), std::string::npos)
          << "cut at " << length << ": " << error;
    }
  }
}

// What setup's reader refuses, said in mkpkg's words.
TEST_F(MkpkgRead, DamageIsNamed) {
  struct Row {
    void (*change)(pkgencode::Header&);
    const char* says;
  };
  const Row rows[] = {
      {[](pkgencode::Header& h) {
         h.entries = {{"..\\X.DAT", 1, 0}};
       },
       "file table entry 0 '..\\X.DAT': leaves the destination ('..') (setup stops with fatal "
       "error 6)"},
      {[](pkgencode::Header& h) { h.builds.assign(65, 0x0502); },
       "more than 64 accepted builds (setup stops with fatal error 5)"},
      {[](pkgencode::Header& h) { h.title = std::string(64, 't'); },
       "the title is longer than its field"},
      {[](pkgencode::Header& h) {
         h.dirs = {"TOOL", "C:\\DOS"};
       },
       "directory 1 'C:\\DOS': names a drive (setup stops with fatal error 5)"},
      {[](pkgencode::Header& h) {
         h.renames = {{"A.OLD", "..\\A.NEW"}};
       },
       "the new name of rename rule 0 '..\\A.NEW': a new name has no directory part"},
      {[](pkgencode::Header& h) {
         h.renames = {{"*\\A.OLD", "*.BAK"}};
       },
       "the pattern of rename rule 0 '*\\A.OLD': has a wildcard outside its file name"},
      {[](pkgencode::Header& h) {
         h.entries = {{std::string("A\x01.DAT"), 1, 0}};
       },
       "file table entry 0 'A\\x01.DAT': holds a control character"},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    pkgencode::Header header;
    rows[row].change(header);
    mkpkg::PackageFileReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(Write(pkgencode::EncodeHeader(header)), &error)) << "row " << row;
    EXPECT_NE(error.find(rows[row].says), std::string::npos) << "row " << row << ": " << error;
  }
}

// The marker is patched where the program reads it: in an ELF executable
// only a copy inside a loaded section counts (debug information repeats it).
TEST_F(MkpkgRead, OnlyTheLoadedMarkerCounts) {
  auto found = [&](const std::string& bytes) {
    std::vector<uint64_t> markers;
    std::string error;
    EXPECT_TRUE(mkpkg::FindMarkers(Write(bytes), &markers, &error)) << error;
    return markers;
  };
  const std::string marker("_VezoZ_\0", 8);
  std::string plain = "xx" + marker + std::string(24, '\0') + "yy" + marker;
  EXPECT_EQ(found(plain), (std::vector<uint64_t>{2, 36}));
  // A marker across the boundary of the search's pieces is found once.
  std::string wide(1 << 20, 'z');
  wide.replace(wide.size() - 3, 3, marker.substr(0, 3));
  wide += marker.substr(3) + std::string(10, 'z') + marker;
  EXPECT_EQ(found(wide), (std::vector<uint64_t>{(1u << 20) - 3, (1u << 20) + 15}));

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
  EXPECT_EQ(found(elf), (std::vector<uint64_t>{100}));
  // A section table that is not there: every copy counts, as in a plain file.
  put(elf, 0x28, 10000, 8);
  EXPECT_EQ(found(elf), (std::vector<uint64_t>{100, 180}));
}

}  // namespace
