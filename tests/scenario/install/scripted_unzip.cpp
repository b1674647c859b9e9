// scripted_unzip.cpp - a stand-in for unzip.dll whose statuses follow a
// script, for the statuses the real library cannot be made to give.
//
// ZUB_UNZIP_STATUSES holds a comma-separated list; each call of _UnZIP
// takes the first value off it (the list lives in the environment, so it
// survives the library being loaded afresh for every entry). A value of 0 or
// 1 extracts with the real library named by ZUB_REAL_UNZIP (a host path) and
// gives that value when the real one succeeds; any other value is given at
// once with nothing written. An empty list extracts and gives 0.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <w16/windows.h>

#include <string>

typedef short(CALLBACK* RealUnZip)(LPCSTR, LPCSTR, DWORD, DWORD, DWORD);

static short NextScripted(void) {
  const char* list = getenv("ZUB_UNZIP_STATUSES");
  if (list == nullptr || *list == 0) return 0;
  std::string rest = list;
  size_t comma = rest.find(',');
  short status = static_cast<short>(atoi(rest.substr(0, comma).c_str()));
  setenv("ZUB_UNZIP_STATUSES", comma == std::string::npos ? "" : rest.substr(comma + 1).c_str(), 1);
  return status;
}

extern "C" __attribute__((visibility("default"))) short WINAPI _UnZIP(LPCSTR archive,
                                                                      LPCSTR directory, DWORD a,
                                                                      DWORD b, DWORD c) {
  short status = NextScripted();
  if (status != 0 && status != 1) return status;
  // The real library by its host path: its calls resolve in the program
  // that loaded this one, as they would had the program loaded it.
  void* real = dlopen(getenv("ZUB_REAL_UNZIP"), RTLD_NOW | RTLD_LOCAL);
  if (real == nullptr) return 99;
  RealUnZip extract = (RealUnZip)dlsym(real, "_UnZIP");
  short result = extract ? extract(archive, directory, a, b, c) : 98;
  dlclose(real);
  return result != 0 ? result : status;
}
