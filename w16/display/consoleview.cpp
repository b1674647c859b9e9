// consoleview.cpp - laying a window out as text (consoleview.h).
//
// Reading order: the controls that show something are sorted by their top
// edge and gathered into rows (a control whose middle lies within the first
// control of a row, or holds that control's middle, joins it), each row left
// to right. A row that starts with a push button and holds texts shows the
// texts as the button's explanation, beside its number; the labels of all
// such rows are padded to one width, so the explanations line up.
#include "display/consoleview.h"

#include <algorithm>

namespace w16 {
namespace {

// Pixels of space between two rows that make them two groups.
constexpr int kGroupGap = 6;

bool Shows(const ControlView& c) {
  switch (c.kind) {
    case ControlView::Button:
    case ControlView::Edit: return true;
    case ControlView::Text: return !ShownText(c.text, c.mnemonics).empty();
    case ControlView::Other: return !c.text.empty();
    default: return false;
  }
}

int Middle(const RECT& r) { return (r.top + r.bottom) / 2; }

bool SameRow(const ControlView& first, const ControlView& c) {
  int m = Middle(c.rect), f = Middle(first.rect);
  return (m >= first.rect.top && m < first.rect.bottom) || (f >= c.rect.top && f < c.rect.bottom);
}

using Row = std::vector<const ControlView*>;

std::vector<Row> Rows(const WindowView& view) {
  std::vector<const ControlView*> shown;
  for (const ControlView& c : view.controls)
    if (Shows(c)) shown.push_back(&c);
  std::stable_sort(shown.begin(), shown.end(), [](const ControlView* a, const ControlView* b) {
    return a->rect.top < b->rect.top;
  });
  std::vector<Row> rows;
  for (const ControlView* c : shown) {
    if (!rows.empty() && SameRow(*rows.back().front(), *c))
      rows.back().push_back(c);
    else
      rows.push_back({c});
  }
  for (Row& row : rows)
    std::stable_sort(row.begin(), row.end(), [](const ControlView* a, const ControlView* b) {
      return a->rect.left < b->rect.left;
    });
  return rows;
}

// A row that starts with a push button and goes on with texts.
bool Explained(const Row& row) {
  if (row.size() < 2 || row.front()->kind != ControlView::Button) return false;
  for (size_t i = 1; i < row.size(); ++i)
    if (row[i]->kind != ControlView::Text) return false;
  return true;
}

std::string Label(const ControlView& button) { return ShownText(button.text, true); }

std::string Number(const ConsoleLayout& layout, const ControlView* button) {
  for (size_t i = 0; i < layout.buttons.size(); ++i)
    if (layout.buttons[i] == button) return std::to_string(i + 1);
  return "?";
}

std::string Piece(const ConsoleLayout& layout, const ControlView& c) {
  switch (c.kind) {
    case ControlView::Button: return Number(layout, &c) + ") " + Label(c);
    case ControlView::Edit: return "[" + c.text + "]";
    case ControlView::Other: return "[ " + c.text + " ]";
    default: return ShownText(c.text, c.mnemonics);
  }
}

// "U, R, E": the buttons' mnemonics, in their order; "" when none has one.
std::string Letters(const ConsoleLayout& layout) {
  std::string out;
  for (const ControlView* b : layout.buttons) {
    char m = b->mnemonic;
    if (m == 0) continue;
    if (!out.empty()) out += ", ";
    out += m;
  }
  return out;
}

std::string Prompt(const ConsoleLayout& layout, bool modal) {
  size_t n = layout.buttons.size();
  if (n == 0) return "";
  std::string letters = Letters(layout);
  std::string out;
  if (n == 1) {
    const ControlView* only = layout.buttons[0];
    char m = only->mnemonic;
    if (modal && layout.defaultButton == only && layout.edit == nullptr)
      return "Press Enter for " + Label(*only) + ": ";
    out = "Type 1" + (m != 0 ? std::string(" or ") + m : std::string()) + " for " + Label(*only);
  } else {
    out = "Choose 1-" + std::to_string(n) + (letters.empty() ? "" : " or " + letters);
  }
  if (modal && layout.defaultButton != nullptr) out += "; Enter = " + Label(*layout.defaultButton);
  if (layout.edit != nullptr)
    out += "; any other text goes into " + layout.editLabel + " (=TEXT puts in any text)";
  return out + (modal ? ": " : ", then Enter, at any time");
}

}  // namespace

std::vector<std::string> Wrap(const std::string& text, int width, const std::string& first,
                              const std::string& indent) {
  std::vector<std::string> lines;
  std::string line = first;
  bool fresh = true;  // nothing but the lead-in on the line yet
  auto end = [&] {
    lines.push_back(line);
    line = indent;
    fresh = true;
  };
  size_t at = 0;
  while (at <= text.size()) {
    size_t stop = text.find('\n', at);
    if (stop == std::string::npos) stop = text.size();
    std::string paragraph = text.substr(at, stop - at);
    for (char& c : paragraph)
      if (c == '\t' || c == '\r') c = ' ';
    size_t pos = 0;
    while (pos < paragraph.size()) {
      while (pos < paragraph.size() && paragraph[pos] == ' ') ++pos;
      if (pos >= paragraph.size()) break;
      size_t wordEnd = paragraph.find(' ', pos);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::string word = paragraph.substr(pos, wordEnd - pos);
      if (!fresh && static_cast<int>(line.size() + 1 + word.size()) > width) end();
      if (!fresh) line += ' ';
      line += word;
      fresh = false;
      pos = wordEnd;
    }
    end();
    at = stop + 1;
  }
  // Trailing blanks of the lead-ins are no content.
  for (std::string& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  return lines;
}

ConsoleLayout LayOut(const WindowView& view, int width) {
  ConsoleLayout layout;
  width = std::max(width, 20);
  std::vector<Row> rows = Rows(view);
  for (const Row& row : rows)
    for (const ControlView* c : row) {
      if (c->kind == ControlView::Button) layout.buttons.push_back(c);
      if (c->kind == ControlView::Button && c->isDefault && layout.defaultButton == nullptr)
        layout.defaultButton = c;
      if (c->kind == ControlView::Edit && layout.edit == nullptr) {
        layout.edit = c;
        layout.editLabel = "the field";
        for (const ControlView* before : row) {
          if (before == c) break;
          if (before->kind != ControlView::Text) continue;
          std::string label = ShownText(before->text, before->mnemonics);
          while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
          if (!label.empty()) layout.editLabel = label;
        }
      }
    }
  size_t labelWidth = 0;
  for (const Row& row : rows)
    if (Explained(row)) labelWidth = std::max(labelWidth, Piece(layout, *row.front()).size());

  layout.lines.push_back("== " + (view.caption.empty() ? std::string("Setup") : view.caption) + " ==");
  std::string buttonRow;  // buttons of rows without texts, gathered on one line
  auto flushButtons = [&] {
    if (buttonRow.empty()) return;
    if (static_cast<int>(buttonRow.size()) + 2 <= width) {
      layout.lines.push_back("  " + buttonRow);
    } else {
      std::vector<std::string> wrapped = Wrap(buttonRow, width, "  ", "  ");
      layout.lines.insert(layout.lines.end(), wrapped.begin(), wrapped.end());
    }
    buttonRow.clear();
  };
  int lastBottom = -1;  // the lowest edge of the rows so far
  for (const Row& row : rows) {
    bool onlyButtons = true;
    int top = row.front()->rect.top, bottom = row.front()->rect.bottom;
    for (const ControlView* c : row) {
      onlyButtons = onlyButtons && c->kind == ControlView::Button;
      bottom = std::max(bottom, static_cast<int>(c->rect.bottom));
    }
    // A space between groups of the dialog is an empty line here.
    bool apart = lastBottom >= 0 && top - lastBottom >= kGroupGap;
    lastBottom = std::max(lastBottom, bottom);
    if (onlyButtons) {
      if (apart && buttonRow.empty()) layout.lines.push_back("");
      for (const ControlView* c : row) buttonRow += (buttonRow.empty() ? "" : "   ") + Piece(layout, *c);
      continue;
    }
    flushButtons();
    if (apart) layout.lines.push_back("");
    std::vector<std::string> wrapped;
    if (Explained(row)) {
      std::string label = Piece(layout, *row.front());
      label.resize(labelWidth + 3, ' ');
      std::string explanation;
      for (size_t i = 1; i < row.size(); ++i)
        explanation += (i > 1 ? " " : "") + Piece(layout, *row[i]);
      wrapped = Wrap(explanation, width, "  " + label, std::string(labelWidth + 5, ' '));
    } else {
      std::string joined;
      for (const ControlView* c : row) joined += (joined.empty() ? "" : "  ") + Piece(layout, *c);
      wrapped = Wrap(joined, width, "  ", "  ");
    }
    layout.lines.insert(layout.lines.end(), wrapped.begin(), wrapped.end());
  }
  flushButtons();
  layout.prompt = Prompt(layout, view.modal);
  // A modeless dialog's buttons work while the program goes on: say how.
  if (!view.modal && !layout.prompt.empty()) {
    std::vector<std::string> hint = Wrap("(" + layout.prompt + ")", width, "  ", "  ");
    layout.lines.insert(layout.lines.end(), hint.begin(), hint.end());
    layout.prompt.clear();
  }
  return layout;
}

}  // namespace w16
