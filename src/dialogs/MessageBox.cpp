#include "dialogs/MessageBox.h"

#include <new>

#include "core/Event.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"

namespace {

constexpr int kCentreRow = 12;
constexpr int kMinimumWidth = 5;
constexpr int kOkColumn = kBoxCentreColumn;

}  // namespace

bool MessageBox::present(const char* text) {
  if (!showText(boxRowOffset() + kCentreRow, kMinimumWidth, text)) return false;
  // Only a lower-case o: the hot letter is not a capital, so O does not press.
  ok.place(boxColumnOffset() + kOkColumn, y2 - 2, "[|O|k]", kEnter, 'o', evWindow, wvCloseRequest,
           paramOf(self));
  return true;
}

bool showMessage(const char* text) {
  MessageBox* box = new (std::nothrow) MessageBox;
  if (!box) return false;
  if (!box->present(text)) {
    delete box;
    return false;
  }
  return true;
}
