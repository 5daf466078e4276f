// The main window as designed: every control's caption, rectangle, anchors,
// colour and hint, and the one rule that places a control as the window's
// client area is resized. Both windows draw from this table; only what a
// toolkit measures (a caption's width in its font, the resolution) stays
// with them.
#pragma once

#include <span>
#include <string_view>

namespace lumetra::core {

enum TAnchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// Left, top, width and height, in pixels at 96 dpi.
struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// The client area the rectangles were designed for.
inline constexpr TSize DesignedClient{644, 412};

enum class TControl {
  TextCaption,
  TextHiddenCaption,
  TextField,
  CodeCaption,
  CodeHiddenCaption,
  CodeField,
  LinesBox,
  GroupsBox,
  CheckBox,
  StrongBox,
  Progress,
  CommandPanel,
  TextOpen,
  TextSave,
  Encrypt,
  Decrypt,
  TextSelect,
  TextHide,
  TextShow,
  TextClear,
  CodeOpen,
  CodeSave,
  CodeHide,
  CodeShow,
  CodeSelect,
  CodeClear,
  Close,
};

inline constexpr int NoColor = -1;

struct TDesignedControl {
  TControl Control;
  std::string_view Name;        // the Qt window's name for it
  std::u16string_view Caption;  // '&' marks the access key
  TRect Designed;               // in the client area
  unsigned Anchors;
  int Color = NoColor;       // 0xRRGGBB of the caption; NoColor: the system's text colour
  std::u16string_view Hint;  // shown when the pointer rests on it
};

// Every control of the main window, in the order of TControl.
std::span<const TDesignedControl> MainWindowControls();
const TDesignedControl& Designed(TControl control);

// How a control anchored to neither edge of a direction finds its centre.
// The Qt window keeps the exact centre, halves included; Lumetra.exe takes
// the centre's whole pixel and rounds as MulDiv does. The two differ by a
// pixel at some sizes for controls of an odd length; each window keeps the
// rule its pixels have always followed.
enum class TCentre { Exact, WholePixel };

// Where `designed` lies in a parent of size `parent`, the rectangle having
// been designed for a parent of size `designedParent` (both non-empty):
// anchored to both edges of a direction it stretches, to one edge it keeps
// its distance to that edge, to neither it keeps its centre in proportion.
TRect Anchored(const TRect& designed, unsigned anchors, TSize designedParent, TSize parent,
               TCentre centre = TCentre::Exact);

// a * b / c rounded to the nearest, halves away from zero, as Windows' MulDiv
// (c nonzero).
int MulDivRound(int a, int b, int c);

}  // namespace lumetra::core
