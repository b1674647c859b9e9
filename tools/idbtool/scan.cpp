// scan.cpp - dump and check (scan.h). The scan itself is the program's: the
// watcher of idb.h reports each header IdbOpen reads, each damaged header it
// resyncs past, and where it gives up. The data shown is read from the host
// file directly, so that superseded and cut records can be shown too.
#include "scan.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "mem/mem.h"

namespace idbtool {
namespace {

// Where the watcher sends each step; empty outside a scan.
std::function<void(const ScanStep&)> Sink;

// Hands each scan event on to Sink without testing it, so Sink must hold a function for as long as
// this watcher is installed. The header is copied into the step, because callers keep steps after
// the call returns; a null header leaves hasHeader unset.
void Watcher(WORD event, DWORD offset, const IdbRecordHeader* header) {
  ScanStep step;
  step.event = event;
  step.offset = offset;
  if (header != nullptr) {
    step.hasHeader = true;
    step.header = *header;
  }
  Sink(step);
}

// Runs the scan of IdbOpen (READWRITE) or IdbOpenReadOnly on the session's
// file, each step to SINK; gives the status and sets *HANDLE.
WORD Scan(const Session& session, bool readWrite, std::function<void(const ScanStep&)> sink,
          IdbHandle* handle) {
  // Sink is one variable for the whole process, so scans can't nest or run side by side. It is
  // filled before the watcher goes in, since calling an empty std::function throws.
  Sink = std::move(sink);
  IdbSetScanWatcher(Watcher);
  WORD status = readWrite ? IdbOpen(session.dosPath().c_str(), handle)
                          : IdbOpenReadOnly(session.dosPath().c_str(), handle);
  // The watcher comes out before Sink is emptied. Emptying it also drops the callers' lambdas,
  // which refer to their local variables.
  IdbSetScanWatcher(nullptr);
  Sink = nullptr;
  return status;
}

// The bytes of a host file, a stretch at a time.
class HostBytes {
 public:
  explicit HostBytes(const std::string& path) : in_(path, std::ios::binary) {
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    // A file whose size can't be told counts as empty, and Read then gives an empty string without
    // touching the stream.
    if (ec) size_ = 0;
  }
  uint64_t size() const { return size_; }
  // Up to COUNT bytes from AT; fewer where the file ends.
  std::string Read(uint64_t at, size_t count) {
    std::string bytes;
    // Tested before the subtraction below, which would wrap for an offset past the end. With 100
    // bytes in the file, 16 asked for at 90 become 10.
    if (at >= size_) return bytes;
    if (count > size_ - at) count = static_cast<size_t>(size_ - at);
    bytes.resize(count);
    // An earlier read that failed or came up short leaves the stream in a failed state, in which
    // seekg would do nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(bytes.data(), static_cast<std::streamsize>(count));
    // Keeps just the bytes that arrived, so a file that shrank or can't be read gives a shorter
    // string, not zero padding.
    bytes.resize(static_cast<size_t>(in_.gcount()));
    return bytes;
  }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A visible character stands for itself (0x62 gives b); a space, control bytes and bytes from 0x7F
// on come out as hexadecimal, as 0x01 does.
std::string KindText(uint8_t kind) {
  if (kind >= 0x21 && kind < 0x7F) return std::string(1, static_cast<char>(kind));
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", kind);
  return text;
}

bool Printable(const std::string& data) {
  for (unsigned char c : data)
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c >= 0x7F) return false;
  return true;
}

// The escapes written here are among those the description syntax accepts for quoted text.
std::string Quoted(const std::string& data) {
  std::string out = "\"";
  for (unsigned char c : data) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void PrintData(const std::string& data, uint8_t kind, std::ostream& out) {
  if (data.empty()) return;
  // A record of the text kind is quoted whatever it holds; for other kinds the content decides, so
  // a binary record holding just "abc" also shows as text.
  if (kind == IDB_KIND_TEXT || Printable(data)) {
    out << "      text " << Quoted(data) << "\n";
    return;
  }
  for (size_t row = 0; row < data.size(); row += 16) {
    char line[96];
    int used = std::snprintf(line, sizeof line, "      %04zX ", row);
    std::string ascii;
    for (size_t i = row; i < row + 16 && i < data.size(); i++) {
      unsigned char c = static_cast<unsigned char>(data[i]);
      used += std::snprintf(line + used, sizeof line - used, " %02x", c);
      ascii += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    // Pads short rows so that the character column lines up. A full row uses 6 + 5 + 48 = 59
    // columns and gets 2 spaces; a row of 3 bytes uses 20 and gets 41.
    out << line << std::string(6 + 5 + 48 - used + 2, ' ') << ascii << "\n";
  }
}

// What a header's record is once the scan is over; CUT when the scan left
// it out as an append that never completed.
std::string StateOf(IdbHandle handle, const ScanStep& step, bool cut) {
  // The order of the tests matters: a cut record is reported as cut whatever its flags say, and
  // the superseded flag is enough without asking the index.
  if (cut) return "left out: its data is cut short (an append that never completed)";
  if (step.header.flags & IDB_FLAG_SUPERSEDED) return "superseded";
  // Without an open database there is no index to tell which copy of a Gid counts, so the flag is
  // all that can be reported.
  if (handle == nullptr) return "not superseded";
  IdbIndexEntry* entry = IdbFindEntry(handle, step.header.gid);
  // Several headers may carry the same Gid without the superseded flag. The index entry names one
  // offset, and the header at that offset is the live one.
  if (entry != nullptr && entry->header.offset == step.offset) return "live";
  return "replaced by the later copy at @" +
         std::to_string(entry != nullptr ? entry->header.offset : 0);
}

// Why an open failed, from the first step that tells (FAILURE, or none).
std::string FailureText(WORD status, const ScanStep* failure, uint64_t fileSize) {
  // Dump returns before coming here for this status, so the wording fits Check, which opens for
  // writing.
  if (status == IDB_OPEN_MISSING)
    return "the file cannot be opened for reading and writing (missing, read-only, or open "
           "for writing by another program)";
  if (failure != nullptr) {
    switch (failure->event) {
      case IDB_SCAN_CUT:
        // In a file of 1000 bytes, a header starting at 990 gives "10 of 22 bytes".
        return "a record header is cut short at @" + std::to_string(failure->offset) + " (" +
               std::to_string(fileSize - failure->offset) + " of 22 bytes before the end)";
      case IDB_SCAN_NO_RESYNC:
        return "no good record follows the damaged header at @" + std::to_string(failure->offset);
      case IDB_SCAN_SEEK_FAILED:
        return "positioning failed at @" + std::to_string(failure->offset);
      case IDB_SCAN_READ_FAILED:
        return "the file cannot be read at @" + std::to_string(failure->offset) +
               " (a read error, not damage)";
    }
  }
  return "the records cannot be followed";
}

// The events that explain a failed open. A damaged header is not among them, because the scan may
// find a good record after it, nor is cut data, which merely leaves the last record out.
bool IsFailure(WORD event) {
  return event == IDB_SCAN_CUT || event == IDB_SCAN_NO_RESYNC || event == IDB_SCAN_SEEK_FAILED ||
         event == IDB_SCAN_READ_FAILED;
}

std::string FileHeaderText(const std::string& first) {
  if (first.size() < IDB_FILE_HEADER_SIZE)
    return "shorter than its 10-byte file header (an empty database)";
  IdbFileHeader header;
  // Copied out rather than cast, since the string's bytes need not be aligned for the struct. The
  // length test above has to come first.
  std::memcpy(&header, first.data(), sizeof header);
  std::string text = header.magic == IDB_FILE_MAGIC ? "file header \"DC\"" : "no file magic \"DC\"";
  text += ", type " + Hex32(header.type);
  if (header.type == DbTypeClient) text += " (client)";
  return text;
}

std::string CutText(const ScanStep& step, uint64_t fileSize) {
  // Needs a step whose whole header lies within the file, or the subtraction would wrap. A header
  // at 1000 in a file of 1122 bytes leaves 100 data bytes present, whatever length it claims.
  uint64_t present = fileSize - step.offset - IDB_RECORD_HEADER_SIZE;
  return "the last record, gid " + std::to_string(step.header.gid) + " (" +
         Hex32(step.header.gid) + ") at @" + std::to_string(step.offset) + ", has " +
         std::to_string(present) + " of its " + std::to_string(step.header.length) +
         " data bytes: an append that never completed; it is left out, and the next write "
         "cuts it off";
}

}  // namespace

// The report owns the handle, which stays open while StateOf looks up entries and is closed on
// each way out of Dump.
ScanReport::~ScanReport() { IdbClose(handle); }

// Keeps every step in scan order, so memory grows with the number of headers; Check passes its own
// sink to Scan instead.
void RunScan(const Session& session, bool readWrite, ScanReport* report) {
  report->status = Scan(
      session, readWrite, [report](const ScanStep& step) { report->steps.push_back(step); },
      &report->handle);
}

// Collects the whole scan before printing, because a record's line depends on the step after it
// and on the finished index. A database that does not open still gets its steps listed, unless the
// file itself could not be opened.
int Dump(const Session& session, bool headersOnly, std::ostream& out, std::ostream& err) {
  ScanReport report;
  RunScan(session, false, &report);
  if (report.status == IDB_OPEN_MISSING) {
    err << "idbtool: " << session.dosPath() << ": cannot be opened\n";
    return 1;
  }
  HostBytes bytes(session.hostPath());
  size_t headers = 0;
  const ScanStep* failure = nullptr;
  for (const ScanStep& step : report.steps) {
    headers += step.event == IDB_SCAN_RECORD;
    // Points into report.steps, which is safe to hold because the vector no longer changes after
    // RunScan.
    if (failure == nullptr && IsFailure(step.event)) failure = &step;
  }
  out << session.dosPath() << ": " << bytes.size() << " bytes, "
      << FileHeaderText(bytes.Read(0, IDB_FILE_HEADER_SIZE)) << "\n";
  if (report.status == IDB_OPEN_OK)
    out << "opens: " << IdbRecordCount(report.handle) << " live records in " << headers
        << " record headers\n";
  else
    out << "does not open (IdbOpen " << report.status
        << "): " << FailureText(report.status, failure, bytes.size()) << "\n";

  for (size_t i = 0; i < report.steps.size(); i++) {
    const ScanStep& step = report.steps[i];
    switch (step.event) {
      case IDB_SCAN_DAMAGED: {
        // The step right after a damaged header tells how the resync ended. Damage at 500 followed
        // by a record at 640 prints 140 skipped bytes.
        bool resumed = i + 1 < report.steps.size() && report.steps[i + 1].event == IDB_SCAN_RECORD;
        out << "@" << step.offset << "  damaged header (no record magic): ";
        if (resumed)
          out << "resync skipped " << report.steps[i + 1].offset - step.offset << " bytes to @"
              << report.steps[i + 1].offset << "\n";
        else
          out << "no good record follows\n";
        break;
      }
      case IDB_SCAN_CUT:
        out << "@" << step.offset << "  header cut short by the end of the file\n";
        break;
      case IDB_SCAN_SEEK_FAILED:
        out << "@" << step.offset << "  positioning failed\n";
        break;
      case IDB_SCAN_READ_FAILED:
        out << "@" << step.offset << "  the file cannot be read here\n";
        break;
      case IDB_SCAN_RECORD: {
        // Cut data is reported as a step of its own directly after its record. It has no case in
        // this switch and shows up in the record's state instead.
        bool cut = i + 1 < report.steps.size() && report.steps[i + 1].event == IDB_SCAN_CUT_DATA;
        const IdbRecordHeader& h = step.header;
        // Added in 64 bits, so that an offset near the top of the 32-bit range does not wrap.
        uint64_t dataAt = static_cast<uint64_t>(step.offset) + IDB_RECORD_HEADER_SIZE;
        uint64_t present = dataAt >= bytes.size() ? 0 : bytes.size() - dataAt;
        // Bounded by both the file's end and the record's length: a header at 900 with length 200
        // in a 1000-byte file has its data at 922 and 78 bytes present.
        if (present > h.length) present = h.length;
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%02X", h.flags);
        out << "@" << step.offset << "  gid " << h.gid << " (" << Hex32(h.gid) << ")  kind "
            << KindText(h.kind) << "  flags " << flags << "  length " << h.length << "  "
            << StateOf(report.handle, step, cut);
        if (h.flags & IDB_FLAG_SCRAMBLED) out << ", scrambled (shown plain)";
        if (present < h.length) out << ", data cut short (" << present << " bytes in the file)";
        out << "\n";
        if (!headersOnly) {
          std::string data = bytes.Read(dataAt, static_cast<size_t>(present));
          // Works in place on the copy just read, so the file stays as it is. The size fits a WORD
          // because it was limited to the header's length.
          if (h.flags & IDB_FLAG_SCRAMBLED)
            IdbUnscramble(reinterpret_cast<LPBYTE>(data.data()), static_cast<WORD>(data.size()));
          PrintData(data, h.kind, out);
        }
        break;
      }
    }
  }
  return report.status == IDB_OPEN_OK ? 0 : 1;
}

// check keeps no step: one scan counts, and only when it met damage does a
// second one name each resync, so its memory is the program's own index.
int Check(const Session& session, std::ostream& out) {
  size_t headers = 0;
  size_t superseded = 0;
  size_t resyncs = 0;
  bool failed = false;
  ScanStep failure;
  bool cut = false;
  ScanStep cutStep;
  IdbHandle handle = nullptr;
  // Opens for writing, so the status also covers a file that can be read but not written. The
  // lambda runs during this call alone, which is why it may use the locals by reference.
  WORD status = Scan(
      session, true,
      [&](const ScanStep& step) {
        if (step.event == IDB_SCAN_RECORD) {
          headers++;
          superseded += (step.header.flags & IDB_FLAG_SUPERSEDED) != 0;
        }
        resyncs += step.event == IDB_SCAN_DAMAGED;
        // The first failure is kept, and by value, since the step is gone once the sink returns.
        if (!failed && IsFailure(step.event)) {
          failed = true;
          failure = step;
        }
        if (step.event == IDB_SCAN_CUT_DATA) {
          cut = true;
          cutStep = step;
        }
      },
      &handle);
  HostBytes bytes(session.hostPath());
  if (status != IDB_OPEN_OK) {
    out << session.dosPath() << ": does not open (IdbOpen " << status
        << "): " << FailureText(status, failed ? &failure : nullptr, bytes.size()) << "\n";
    // The open status itself is the result, which main passes on as the exit status.
    return status;
  }
  out << session.dosPath() << ": opens (IdbOpen 0): " << IdbRecordCount(handle)
      << " live records; record headers " << headers << ", superseded " << superseded
      << ", resyncs " << resyncs << "; " << FileHeaderText(bytes.Read(0, IDB_FILE_HEADER_SIZE))
      << "\n";
  // Closed before the file is scanned again below, which reuses the variable; the count taken from
  // the index is already printed.
  IdbClose(handle);
  handle = nullptr;
  if (cut) out << "cut: " << CutText(cutStep, bytes.size()) << "\n";
  // Damage that was resynced past, like a cut last record, still counts as a database that opens,
  // so both ways out from here give 0.
  if (resyncs == 0) return 0;
  bool pending = false;
  DWORD damagedAt = 0;
  Scan(
      session, false,
      [&](const ScanStep& step) {
        if (step.event == IDB_SCAN_DAMAGED) {
          // Holds the damaged offset until the next good record, where the distance is known:
          // damage at 300 and a record at 450 give 150 skipped bytes. Records that follow no
          // damage print nothing.
          pending = true;
          damagedAt = step.offset;
        } else if (step.event == IDB_SCAN_RECORD && pending) {
          pending = false;
          out << "resync: damaged header at @" << damagedAt << ", skipped "
              << step.offset - damagedAt << " bytes to @" << step.offset << "\n";
        }
      },
      &handle);
  IdbClose(handle);
  return 0;
}

}  // namespace idbtool
