// emit.cpp - the C++ source that carries the compiled resources into the
// program: one byte array per resource, the table of them, a static
// initialiser that registers the table with the layer, and the table by
// name for the tests that run on it.
#include <cstdio>

#include "rc.h"

namespace rc {

std::string TableSource(const std::vector<Resource>& resources, const std::string& scriptName) {
  std::string out;
  out += "// Compiled from " + scriptName + " by tools/rc; do not edit.\n";
  out += "#include \"w16/layer.h\"\n\nnamespace {\n\n";
  char line[64];
  for (size_t i = 0; i < resources.size(); i++) {
    const Resource& r = resources[i];
    std::snprintf(line, sizeof line, "// type %u, id %u\n", r.type, r.id);
    out += line;
    // Not const: a constant array's bytes would also be copied into the
    // debug information, and the marker must appear once in the program.
    out += "unsigned char kResource" + std::to_string(i) + "[] = {";
    for (size_t b = 0; b < r.data.size(); b++) {
      if (b % 16 == 0) out += "\n   ";
      std::snprintf(line, sizeof line, " 0x%02x,", r.data[b]);
      out += line;
    }
    if (r.data.empty()) out += "0";  // an empty resource still needs an array
    out += "\n};\n\n";
  }
  out += "const w16::ResourceEntry kTable[] = {\n";
  for (size_t i = 0; i < resources.size(); i++) {
    const Resource& r = resources[i];
    std::string array = "kResource" + std::to_string(i);
    std::snprintf(line, sizeof line, "    {%u, %u, ", r.type, r.id);
    out += line + array + ", " + (r.data.empty() ? std::string("0") : "sizeof " + array) + "},\n";
  }
  if (resources.empty()) out += "    {0, 0, nullptr, 0},\n";
  out += "};\n\n";
  const std::string count = std::to_string(resources.size());
  out += "struct Registration {\n  Registration() { w16::RegisterResourceTable(kTable, " + count +
         "); }\n} registration;\n\n}  // namespace\n\n";
  out += "const w16::ResourceEntry* CompiledResourceTable(size_t* count) {\n  *count = " + count +
         ";\n  return kTable;\n}\n";
  return out;
}

}  // namespace rc
