// textfit.h - the check that a package's texts fit the dialogs that show
// them: each text is laid out in its control of the program's own dialog
// template, with the dialog's font and the control's size, by the layer's
// own text drawing, on a private machine.
#pragma once

#include <string>
#include <vector>

#include "manifest.h"

namespace mkpkg {

// One line "MANIFEST:LINE: warning: ..." for each text that a dialog would
// cut (more lines than the control shows, or a word wider than it). A text
// that is empty keeps the template's and is not checked. When the check
// itself cannot run, one warning says so.
std::vector<std::string> TextFitWarnings(const Manifest& manifest);

}  // namespace mkpkg
