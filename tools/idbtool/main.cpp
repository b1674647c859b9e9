// main.cpp - idbtool: dump, check, read, write and create the client's record
// databases with the program's own reader and writer, through the layer.
//
// The commands and the description format are in usage() below and in
// README.md. Every question the program's code would ask (a full disk) is
// printed and answered Cancel, so a command never waits for a person.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "describe.h"
#include "idb/idb.h"
#include "mem/mem.h"
#include "scan.h"
#include "session.h"
#include "w16/layer.h"

namespace fs = std::filesystem;
using idbtool::Session;

namespace {

const char kUsage[] =
    "usage: idbtool COMMAND FILE ...\n"
    "\n"
    "Dumps, checks, reads, writes and creates the client's record databases\n"
    "(IDB\\MAIN.IDX, IDB\\MERGE.DB) with the update program's own reader and writer.\n"
    "\n"
    "  idbtool dump FILE [--headers]     every record header with its state, every\n"
    "                                    resync, and the data as text or hex\n"
    "  idbtool check FILE                whether the program opens it: exit 0, else\n"
    "                                    the open status (1 records broken, 2 no access)\n"
    "  idbtool get FILE GID              the record's data to standard output\n"
    "  idbtool put FILE GID [--kind K] (--text TEXT | --file PATH)\n"
    "                                    writes the record as the update program does\n"
    "  idbtool make FILE [--type T] DESCRIPTION\n"
    "                                    a new database from a text description\n"
    "                                    (DESCRIPTION '-' reads standard input)\n"
    "\n"
    "FILE is a host path, or a DOS path such as C:\\ZUB25\\IDB\\MAIN.IDX on the machine\n"
    "named by --machine DIR or W16_MACHINE. GID and T are decimal or 0x hexadecimal;\n"
    "T defaults to 0x01000401, the client's main database. K is one character (b, t,\n"
    "p) or a number 1..255; put writes kind t for --text and b for --file by default.\n"
    "\n"
    "A description holds one record a line; '#' starts a comment:\n"
    "  version MAJOR.MINOR        record 0x14000006, kind b: bytes 00 MAJOR MINOR 00\n"
    "  GID KIND text \"TEXT\"       escapes \\n \\r \\t \\0 \\\\ \\\" \\xHH\n"
    "  GID KIND hex 01 02 0A      bytes in hexadecimal\n"
    "  GID KIND file PATH         the bytes of a host file (relative to the description)\n"
    "  GID KIND empty             a record of length 0\n"
    "\n"
    "Exit status: 0 on success, 1 for a failed command, 3 for bad usage or bad\n"
    "input (an argument, description, file or path that cannot be used); check\n"
    "gives the open status, 0, 1 or 2, for a file it could look at.\n";

struct Arguments {
  std::vector<std::string> positional;
  std::string machine;
  std::string kind;
  std::string text;
  std::string file;
  std::string type;
  bool hasText = false;
  bool hasFile = false;
  bool headersOnly = false;
  bool help = false;
};

// Exit statuses beside 0 (check's 1 and 2 are the open statuses).
constexpr int kFailed = 1;    // the command was understood but did not succeed
constexpr int kBadInput = 3;  // bad usage, or input that cannot be used

// One line on standard error: any control byte of a path or a system
// message is shown as \xHH too.
int Report(const std::string& message, int status) {
  std::string line;
  for (char c : message)
    line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? idbtool::Shown(std::string(1, c))
                                                              : std::string(1, c);
  std::cerr << "idbtool: " << line << "\n";
  return status;
}

int Fail(const std::string& message) { return Report(message, kFailed); }
int BadInput(const std::string& message) { return Report(message, kBadInput); }

std::string OneLine(const char* text) {
  std::string line;
  for (const char* c = text; *c != 0; c++) {
    if (*c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += *c;
    }
  }
  return line;
}

bool ParseArguments(int argc, char** argv, Arguments* args, std::string* error) {
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) {
        *error = idbtool::Shown(word) + " needs a value";
        return false;
      }
      *into = argv[++i];
      return true;
    };
    if (word == "--help" || word == "-h") {
      args->help = true;
    } else if (word == "--machine") {
      if (!value(&args->machine)) return false;
    } else if (word == "--kind") {
      if (!value(&args->kind)) return false;
    } else if (word == "--text") {
      if (!value(&args->text)) return false;
      args->hasText = true;
    } else if (word == "--file") {
      if (!value(&args->file)) return false;
      args->hasFile = true;
    } else if (word == "--type") {
      if (!value(&args->type)) return false;
    } else if (word == "--headers") {
      args->headersOnly = true;
    } else if (word.size() > 1 && word[0] == '-' && word != "-") {
      *error = "unknown option " + idbtool::Shown(word) + " (see idbtool --help)";
      return false;
    } else {
      args->positional.push_back(word);
    }
  }
  return true;
}

bool ReadAll(const std::string& path, std::string* data, std::string* error) {
  std::ostringstream bytes;
  if (path == "-") {
    bytes << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot read " + path;
      return false;
    }
    bytes << in.rdbuf();
  }
  *data = bytes.str();
  return true;
}

std::string GidText(uint32_t gid) {
  char text[40];
  std::snprintf(text, sizeof text, "%u (0x%08X)", gid, gid);
  return text;
}

// True when another program of the machine has FILE open for writing: the
// layer then refuses every other writer (a sharing violation).
bool WrittenElsewhere(const std::string& dosPath) {
  OFSTRUCT of;
  HFILE probe = OpenFile(dosPath.c_str(), &of, OF_WRITE);
  if (probe != HFILE_ERROR) _lclose(probe);
  return probe == HFILE_ERROR && of.nErrCode == ERROR_SHARING_VIOLATION;
}

int InUse(const Session& session) {
  return Fail(session.dosPath() +
              ": in use: another program has it open for writing; try again when it has finished");
}

int OpenFailure(const Session& session, WORD status, bool forWriting) {
  if (forWriting && WrittenElsewhere(session.dosPath())) return InUse(session);
  if (status == IDB_OPEN_MISSING)
    return Fail(session.dosPath() +
                (forWriting ? ": cannot be opened for reading and writing (missing, read-only, "
                              "or open for writing by another program)"
                            : ": cannot be opened (missing, or not a readable file)"));
  return Fail(session.dosPath() + ": does not open (IdbOpen " + std::to_string(status) +
              "); see idbtool check");
}

int Get(const Session& session, uint32_t gid) {
  IdbHandle handle = nullptr;
  WORD status = IdbOpenReadOnly(session.dosPath().c_str(), &handle);
  if (status != IDB_OPEN_OK) return OpenFailure(session, status, false);
  WORD length = 0;
  LPVOID data = IdbReadRecord(handle, gid, NULL, &length);
  IdbClose(handle);
  if (data == nullptr) return Fail(session.dosPath() + ": no readable live record " + GidText(gid));
  bool written = std::fwrite(data, 1, length, stdout) == length && std::fflush(stdout) == 0;
  MemFree(data);
  return written ? 0 : Fail("cannot write to standard output");
}

int Put(const Session& session, uint32_t gid, uint8_t kind, const std::string& data) {
  IdbHandle handle = nullptr;
  WORD status = IdbOpen(session.dosPath().c_str(), &handle);
  if (status != IDB_OPEN_OK) return OpenFailure(session, status, true);
  BOOL written = IdbWriteRecord(handle, gid, data.data(), static_cast<WORD>(data.size()), kind);
  IdbClose(handle);
  if (!written)
    return Fail(session.dosPath() + ": record " + GidText(gid) +
                " was not written; the database holds what it held before");
  std::cout << session.dosPath() << ": wrote " << GidText(gid) << ", " << data.size()
            << " bytes, kind " << static_cast<char>(kind) << "\n";
  return 0;
}

// Appends records to a new database file in the layout of idb.h, a large
// block per write, exactly as the program's writer appends each of them.
class RecordStream {
 public:
  explicit RecordStream(HFILE file) : file_(file) {}

  void Header(uint32_t type) {
    IdbFileHeader header{IDB_FILE_MAGIC, type, 0};
    Put(&header, IDB_FILE_HEADER_SIZE);
  }

  bool Record(const idbtool::RecordSpec& record) {
    IdbRecordHeader header{};
    header.magic = IDB_RECORD_MAGIC;
    header.gid = record.gid;
    header.length = static_cast<WORD>(record.data.size());
    header.kind = record.kind != 0 ? record.kind : IDB_KIND_BINARY;
    header.offset = static_cast<DWORD>(offset_);
    Put(&header, IDB_RECORD_HEADER_SIZE);
    Put(record.data.data(), record.data.size());
    return buffer_.size() < kBlock || Flush();
  }

  // Writes what is buffered; false when the file did not take all of it.
  bool Flush() {
    for (size_t at = 0; at < buffer_.size();) {
      UINT chunk = static_cast<UINT>(std::min<size_t>(buffer_.size() - at, kChunk));
      if (_lwrite(file_, buffer_.data() + at, chunk) != chunk) return false;
      at += chunk;
    }
    buffer_.clear();
    return true;
  }

  // Past the end a further record would start from; the format's offsets
  // are 32 bits, as far as the platform's positioning reaches.
  bool Full() const { return offset_ > 0x7FFFFFFFu; }

 private:
  static constexpr size_t kBlock = 1 << 20;  // bytes buffered before a write
  static constexpr UINT kChunk = 0x8000;     // bytes per _lwrite
  void Put(const void* bytes, size_t size) {
    buffer_.append(static_cast<const char*>(bytes), size);
    offset_ += size;
  }
  HFILE file_;
  std::string buffer_;
  uint64_t offset_ = 0;
};

// make: the file header and then every record of the description as it is
// read, into IDBTOOL.TMP beside FILE, which then takes FILE's place at once;
// a failure on the way leaves FILE as it was. Memory stays that of one block
// of the description and a Gid table, however long the description. An
// existing FILE is held open for writing while it is replaced, so that a
// program writing it meanwhile makes `make` refuse rather than lose that
// program's writes.
int Make(const Session& session, uint32_t type, const std::string& descriptionPath) {
  std::ifstream file;
  if (descriptionPath != "-") {
    file.open(descriptionPath, std::ios::binary);
    if (!file) return BadInput("cannot read " + descriptionPath);
  }
  std::istream& in = descriptionPath == "-" ? std::cin : file;
  std::string baseDir =
      descriptionPath == "-" ? "" : fs::path(descriptionPath).parent_path().string();
  const std::string temporary = session.Sibling("IDBTOOL.TMP");
  std::string temporaryHost;
  if (w16::DosToHost(temporary, &temporaryHost) != 0)
    return BadInput(session.dosPath() + ": its directory does not exist");
  HFILE output = _lcreat(temporary.c_str(), 0);
  if (output == HFILE_ERROR) return Fail("cannot create " + temporary);

  RecordStream stream(output);
  idbtool::DescriptionReader reader(in, baseDir);
  idbtool::RecordSpec record;
  std::string error;
  size_t records = 0;
  bool written = true;
  stream.Header(type);
  while (written && reader.Next(&record, &error)) {
    if (stream.Full()) {
      error = "line " + std::to_string(record.line) + ": the database would pass 2 GiB";
      break;
    }
    written = stream.Record(record);
    records++;
  }
  written = written && error.empty() && stream.Flush();
  bool closed = _lclose(output) != HFILE_ERROR;
  std::error_code ec;
  HFILE held = HFILE_ERROR;
  bool inUse = false;
  if (written && closed && fs::exists(session.hostPath(), ec)) {
    OFSTRUCT of;
    held = OpenFile(session.dosPath().c_str(), &of, OF_WRITE);
    inUse = held == HFILE_ERROR && of.nErrCode == ERROR_SHARING_VIOLATION;
  }
  if (written && closed && !inUse) fs::rename(temporaryHost, session.hostPath(), ec);
  if (held != HFILE_ERROR) _lclose(held);
  if (!written || !closed || inUse || ec) {
    fs::remove(temporaryHost, ec);
    if (inUse) return InUse(session);
    if (!error.empty()) return BadInput(descriptionPath + ": " + error);
    return Fail(session.dosPath() + ": " +
                (written && closed ? "cannot replace the file"
                                   : "cannot write " + temporary + " (is the disk full?)"));
  }
  char typeText[16];
  std::snprintf(typeText, sizeof typeText, "0x%08X", type);
  std::cout << session.dosPath() << ": " << records << " records, type " << typeText << "\n";
  return 0;
}

int Run(const Arguments& args) {
  const std::vector<std::string>& pos = args.positional;
  if (pos.empty()) return BadInput("no command (see idbtool --help)");
  const std::string& command = pos[0];
  size_t wanted = command == "dump" || command == "check"                     ? 2
                  : command == "get" || command == "put" || command == "make" ? 3
                                                                              : 0;
  if (wanted == 0)
    return BadInput("unknown command '" + idbtool::Shown(command) + "' (see idbtool --help)");
  if (pos.size() != wanted)
    return BadInput(command + " takes " + std::to_string(wanted - 1) + " argument" +
                    (wanted == 2 ? "" : "s") + " (see idbtool --help)");
  if (args.headersOnly && command != "dump") return BadInput("--headers belongs to dump");
  if (command != "put" && (args.hasText || args.hasFile || !args.kind.empty()))
    return BadInput("--kind, --text and --file belong to put");
  if (command != "make" && !args.type.empty()) return BadInput("--type belongs to make");

  uint32_t gid = 0;
  uint8_t kind = 0;
  std::string data;
  std::string error;
  uint32_t type = DbTypeClient;
  if (command == "get" || command == "put") {
    if (!idbtool::ParseNumber(pos[2], &gid))
      return BadInput("'" + idbtool::Shown(pos[2]) + "' is not a Gid (decimal or 0x hexadecimal)");
  }
  if (command == "put") {
    if (args.hasText == args.hasFile) return BadInput("put needs one of --text and --file");
    kind = args.hasText ? IDB_KIND_TEXT : IDB_KIND_BINARY;
    if (!args.kind.empty() && !idbtool::ParseKind(args.kind, &kind))
      return BadInput("'" + idbtool::Shown(args.kind) +
                      "' is not a kind (one character, or a number 1..255)");
    if (args.hasText) {
      data = args.text;
    } else if (!ReadAll(args.file, &data, &error)) {
      return BadInput(error);
    }
    if (data.size() > 0xFFFF)
      return BadInput("the data has " + std::to_string(data.size()) +
                      " bytes; a record holds at most 65535");
  }
  if (command == "make") {
    if (!args.type.empty() && !idbtool::ParseNumber(args.type, &type))
      return BadInput("'" + idbtool::Shown(args.type) +
                      "' is not a type (decimal or 0x hexadecimal)");
  }

  Session session;
  if (!session.Open(pos[1], args.machine, &error)) return BadInput(error);
  if (command == "dump") return idbtool::Dump(session, args.headersOnly, std::cout, std::cerr);
  // check opens as the program does, for writing: a database that another
  // program writes is in use, not damaged.
  if (command == "check" && WrittenElsewhere(session.dosPath())) return InUse(session);
  if (command == "check") return idbtool::Check(session, std::cout);
  if (command == "get") return Get(session, gid);
  if (command == "put") return Put(session, gid, kind, data);
  return Make(session, type, pos[2]);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, &args, &error)) return BadInput(error);
  if (args.help) {
    std::cout << kUsage;
    return 0;
  }
  w16::SetMessageBoxHook([](HWND, const char* text, const char*, UINT) {
    std::cerr << "idbtool: " << OneLine(text) << "\n";
    return IDCANCEL;
  });
  int status = Run(args);
  MemReleaseAll();
  return status;
}
