// controls.h - the window procedures of the built-in classes, for the class
// table (class.cpp) and the dialog manager.
#pragma once

#include "w16/windows.h"

namespace w16 {
namespace user {

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // button.cpp
LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // static.cpp
LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);    // edit.cpp
LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);    // nonclient.cpp

// The class of the small system menu.
constexpr const char* kMenuClass = "#32768";

// Whether a button's style makes it a push button the dialog manager presses
// with Enter (BS_PUSHBUTTON or BS_DEFPUSHBUTTON).
bool IsPushButton(DWORD style);
// The DrawText format a static control of STYLE draws its text with.
UINT TextFormat(DWORD style);
// The mnemonic of a control text: the letter after a single '&', upper
// case; 0 when none.
char Mnemonic(const char* text);

}  // namespace user
}  // namespace w16
