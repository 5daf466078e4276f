// The keys and drops a text field of this window answers differently from a
// stock Qt field: Tab moves on to the next control, Shift+Enter is an
// ordinary line break, and a dragged file goes to the window, which opens it,
// instead of being pasted into the field as its address.
#pragma once

class QPlainTextEdit;

namespace lumetra::ui {

void UseWindowFieldInput(QPlainTextEdit* field);

}  // namespace lumetra::ui
