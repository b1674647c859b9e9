// names.h - the program's rule for the names of a package (PkgNameProblem)
// in mkpkg's words: "" for a name that setup accepts, else what is wrong.
#pragma once

#include <string>

namespace mkpkg {

// KIND is one of the program's PKG_NAME_ values (package.h).
std::string NameProblem(const std::string& name, unsigned kind);
// The text of the program's NAME_ code PROBLEM for NAME.
std::string ProblemText(unsigned problem, const std::string& name, unsigned kind);

}  // namespace mkpkg
