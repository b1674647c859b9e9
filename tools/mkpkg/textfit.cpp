// textfit.cpp - the dialogs' texts measured in their controls (textfit.h).
//
// Rests on the program's compiled dialog templates (linked in, as the
// program links them) and on the layer's windows and text drawing: each
// dialog is made hidden, as the program would make it, and its text control
// lays the text out as it would draw it.
#include "textfit.h"

#include "privmachine.h"
#include "ui/dialogs.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace mkpkg {
namespace {

// The texts of the manifest that a dialog shows, and where.
struct ShownText {
  const char* key;               // the manifest's key
  std::string Manifest::*member;
  WORD dialog;                   // the template that shows it
  WORD control;                  // its static text control
  const char* dialogName;        // as a person knows the dialog
};

const ShownText kShownTexts[] = {
    {"welcome", &Manifest::welcome, DLG_WELCOME, IDC_TEXT, "the Welcome dialog"},
    {"notfound", &Manifest::notFound, DLG_NOT_FOUND, IDC_TEXT, "the dialog shown when no client is found"},
};

BOOL CALLBACK MeasureDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string Lines(int n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// What is wrong with TEXT in its control; "" when it fits.
std::string Problem(const ShownText& shown, const std::string& text, std::string* failure) {
  HWND dialog = CreateDialog(w16::ProgramInstance(), MAKEINTRESOURCE(shown.dialog), nullptr,
                             MeasureDialogProc);
  if (dialog == nullptr) {
    *failure = "dialog " + std::to_string(shown.dialog) + " cannot be made";
    return "";
  }
  w16::TextFit fit;
  bool measured = w16::MeasureControlText(GetDlgItem(dialog, shown.control), text.c_str(), &fit);
  DestroyWindow(dialog);
  if (!measured) {
    *failure = "control " + std::to_string(shown.control) + " of dialog " +
               std::to_string(shown.dialog) + " is not a text";
    return "";
  }
  std::string where = std::string(shown.dialogName) + " (dialog " + std::to_string(shown.dialog) +
                      ", control " + std::to_string(shown.control) + ")";
  if (fit.linesNeeded > fit.linesShown)
    return std::string(shown.key) + " takes " + Lines(fit.linesNeeded) + " in " + where +
           ", which shows " + Lines(fit.linesShown) + "; the rest is cut";
  if (fit.widest > fit.width)
    return std::string(shown.key) + " has a word " + std::to_string(fit.widest) +
           " pixels wide in " + where + ", which is " + std::to_string(fit.width) +
           " wide; it is cut at the edge";
  return "";
}

}  // namespace

std::vector<std::string> TextFitWarnings(const Manifest& manifest) {
  std::vector<std::string> warnings;
  bool any = false;
  for (const ShownText& shown : kShownTexts) any = any || !(manifest.*shown.member).empty();
  if (!any) return warnings;
  PrivateMachine machine;
  std::string error;
  if (!machine.Open(&error)) {
    warnings.push_back(manifest.source + ": warning: the texts were not measured: " + error);
    return warnings;
  }
  for (const ShownText& shown : kShownTexts) {
    const std::string& text = manifest.*shown.member;
    if (text.empty()) continue;
    std::string failure;
    std::string problem = Problem(shown, text, &failure);
    auto origin = manifest.textOrigins.find(shown.key);
    std::string where = origin != manifest.textOrigins.end() ? origin->second.where() : manifest.source;
    if (!failure.empty())
      warnings.push_back(where + ": warning: " + shown.key + " was not measured: " + failure);
    else if (!problem.empty())
      warnings.push_back(where + ": warning: " + problem);
  }
  return warnings;
}

}  // namespace mkpkg
