// scan.cpp - dump and check (scan.h). The scan itself is the program's: the
// watcher of idb.h reports each header IdbOpen reads, each damaged header it
// resyncs past, and where it gives up. The data shown is read from the host
// file directly, so that superseded and cut records can be shown too.
#include "scan.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mem/mem.h"

namespace idbtool {
namespace {

ScanReport* Current;  // the report that the watcher fills; null outside RunScan

void Watcher(WORD event, DWORD offset, const IdbRecordHeader* header) {
  ScanStep step;
  step.event = event;
  step.offset = offset;
  if (header != nullptr) {
    step.hasHeader = true;
    step.header = *header;
  }
  Current->steps.push_back(step);
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string KindText(uint8_t kind) {
  if (kind >= 0x21 && kind < 0x7F) return std::string(1, static_cast<char>(kind));
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", kind);
  return text;
}

std::string ReadHostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Printable(const std::string& data) {
  for (unsigned char c : data)
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c >= 0x7F) return false;
  return true;
}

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
    out << line << std::string(6 + 5 + 48 - used + 2, ' ') << ascii << "\n";
  }
}

// What a header's record is once the scan is over.
std::string StateOf(const ScanReport& report, const ScanStep& step) {
  if (step.header.flags & IDB_FLAG_SUPERSEDED) return "superseded";
  if (report.handle == nullptr) return "not superseded";
  IdbIndexEntry* entry = IdbFindEntry(report.handle, step.header.gid);
  if (entry != nullptr && entry->header.offset == step.offset) return "live";
  return "replaced by the later copy at @" +
         std::to_string(entry != nullptr ? entry->header.offset : 0);
}

std::string FailureText(const ScanReport& report, uint64_t fileSize) {
  if (report.status == IDB_OPEN_MISSING)
    return "the file cannot be opened for reading and writing (missing, read-only or locked)";
  for (const ScanStep& step : report.steps) {
    switch (step.event) {
      case IDB_SCAN_CUT:
        return "a record header is cut short at @" + std::to_string(step.offset) + " (" +
               std::to_string(fileSize - step.offset) + " of 22 bytes before the end)";
      case IDB_SCAN_NO_RESYNC:
        return "no good record follows the damaged header at @" + std::to_string(step.offset);
      case IDB_SCAN_SEEK_FAILED:
        return "positioning failed at @" + std::to_string(step.offset);
    }
  }
  return "the records cannot be followed";
}

std::string FileHeaderText(const std::string& bytes) {
  if (bytes.size() < IDB_FILE_HEADER_SIZE)
    return "shorter than its 10-byte file header (an empty database)";
  IdbFileHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::string text = header.magic == IDB_FILE_MAGIC ? "file header \"DC\"" : "no file magic \"DC\"";
  text += ", type " + Hex32(header.type);
  if (header.type == DbTypeClient) text += " (client)";
  return text;
}

}  // namespace

ScanReport::~ScanReport() { IdbClose(handle); }

void RunScan(const Session& session, bool readWrite, ScanReport* report) {
  Current = report;
  IdbSetScanWatcher(Watcher);
  report->status = readWrite ? IdbOpen(session.dosPath().c_str(), &report->handle)
                             : IdbOpenReadOnly(session.dosPath().c_str(), &report->handle);
  IdbSetScanWatcher(nullptr);
  Current = nullptr;
}

int Dump(const Session& session, bool headersOnly, std::ostream& out, std::ostream& err) {
  ScanReport report;
  RunScan(session, false, &report);
  if (report.status == IDB_OPEN_MISSING) {
    err << "idbtool: " << session.dosPath() << ": cannot be opened\n";
    return 1;
  }
  const std::string bytes = ReadHostBytes(session.hostPath());
  size_t headers = 0;
  for (const ScanStep& step : report.steps) headers += step.event == IDB_SCAN_RECORD;
  out << session.dosPath() << ": " << bytes.size() << " bytes, " << FileHeaderText(bytes) << "\n";
  if (report.status == IDB_OPEN_OK)
    out << "opens: " << IdbRecordCount(report.handle) << " live records in " << headers
        << " record headers\n";
  else
    out << "does not open (IdbOpen " << report.status << "): " << FailureText(report, bytes.size())
        << "\n";

  for (size_t i = 0; i < report.steps.size(); i++) {
    const ScanStep& step = report.steps[i];
    switch (step.event) {
      case IDB_SCAN_DAMAGED: {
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
      case IDB_SCAN_RECORD: {
        const IdbRecordHeader& h = step.header;
        uint64_t dataAt = static_cast<uint64_t>(step.offset) + IDB_RECORD_HEADER_SIZE;
        uint64_t present = dataAt >= bytes.size() ? 0 : bytes.size() - dataAt;
        if (present > h.length) present = h.length;
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%02X", h.flags);
        out << "@" << step.offset << "  gid " << h.gid << " (" << Hex32(h.gid) << ")  kind "
            << KindText(h.kind) << "  flags " << flags << "  length " << h.length << "  "
            << StateOf(report, step);
        if (h.flags & IDB_FLAG_SCRAMBLED) out << ", scrambled (shown plain)";
        if (present < h.length) out << ", data cut short (" << present << " bytes in the file)";
        out << "\n";
        if (!headersOnly) {
          std::string data =
              bytes.substr(static_cast<size_t>(dataAt), static_cast<size_t>(present));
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

int Check(const Session& session, std::ostream& out) {
  ScanReport report;
  RunScan(session, true, &report);
  const std::string bytes = ReadHostBytes(session.hostPath());
  if (report.status != IDB_OPEN_OK) {
    out << session.dosPath() << ": does not open (IdbOpen " << report.status
        << "): " << FailureText(report, bytes.size()) << "\n";
    return report.status;
  }
  size_t headers = 0;
  size_t superseded = 0;
  size_t resyncs = 0;
  for (size_t i = 0; i < report.steps.size(); i++) {
    const ScanStep& step = report.steps[i];
    if (step.event == IDB_SCAN_RECORD) {
      headers++;
      superseded += (step.header.flags & IDB_FLAG_SUPERSEDED) != 0;
    }
    resyncs += step.event == IDB_SCAN_DAMAGED;
  }
  out << session.dosPath() << ": opens (IdbOpen 0): " << IdbRecordCount(report.handle)
      << " live records; record headers " << headers << ", superseded " << superseded
      << ", resyncs " << resyncs << "; " << FileHeaderText(bytes) << "\n";
  for (size_t i = 0; i + 1 < report.steps.size(); i++)
    if (report.steps[i].event == IDB_SCAN_DAMAGED)
      out << "resync: damaged header at @" << report.steps[i].offset << ", skipped "
          << report.steps[i + 1].offset - report.steps[i].offset << " bytes to @"
          << report.steps[i + 1].offset << "\n";
  return 0;
}

}  // namespace idbtool
