/*
 * Checks how a control's rectangle follows its parent's size, and the table of controls that
 * supplies the designed rectangles. Anchored turns a designed rectangle, its anchors and the old
 * and new parent sizes into a new rectangle, with a centring rule for an axis that has no anchored
 * edge. Most cases start from DesignedClient, the size at which the table's positions hold. The
 * table tests rely on a control's enum value being its index, which is also how they walk a range
 * of controls.
 */
#include "core/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lumetra::core {
namespace {

// Anchoring both edges of an axis stretches the control by the parent's growth: from 644 to 744 a
// width of 30 becomes 130, from 412 to 462 a height of 40 becomes 90.
constexpr unsigned All = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

// With an unchanged parent the scale is 1, so neither rule may shift an odd length: left 236,
// width 95 has the exact centre 283.5, less 47.5, or the whole pixel 283, less 47, and both give
// 236.
TEST(Anchored, EveryControlStandsWhereDesignedAtTheDesignedSize) {
  for (const TDesignedControl& c : MainWindowControls())
    for (TCentre centre : {TCentre::Exact, TCentre::WholePixel})
      EXPECT_EQ(Anchored(c.Designed, c.Anchors, DesignedClient, DesignedClient, centre), c.Designed) << c.Name;
}

struct TCase {
  const char* What;
  TRect Designed;
  // One edge alone on an axis keeps its distance and the size: right only, 10 + 100 = 110. No edge
  // on an axis means centring there.
  unsigned Anchors;
  TSize Parent;
  // Sizes are not clamped: a width of 30 in a parent 44 narrower is expected as -14. The two
  // results can differ only on a centred axis.
  TRect Exact, WholePixel;
};

// A parent of 644 x 412 enlarged to 744 x 462 or shrunk to 600 x 400. The
// centred places are worked out by hand: the centre (10 + 15) * 744 / 644 =
// 28.88 less the half length 15 is 13.88, whose nearest pixel is 14.
const TCase Cases[] = {
    {"left top, enlarged", {10, 20, 30, 40}, AnchorLeft | AnchorTop, {744, 462}, {10, 20, 30, 40}, {10, 20, 30, 40}},
    {"all four, enlarged", {10, 20, 30, 40}, All, {744, 462}, {10, 20, 130, 90}, {10, 20, 130, 90}},
    {"all four, shrunk", {10, 20, 30, 40}, All, {600, 400}, {10, 20, -14, 28}, {10, 20, -14, 28}},
    {"right bottom, enlarged",
     {10, 20, 30, 40},
     AnchorRight | AnchorBottom,
     {744, 462},
     {110, 70, 30, 40},
     {110, 70, 30, 40}},
    {"right bottom, shrunk",
     {10, 20, 30, 40},
     AnchorRight | AnchorBottom,
     {600, 400},
     {-34, 8, 30, 40},
     {-34, 8, 30, 40}},
    {"left and right, top",
     {10, 20, 30, 40},
     AnchorLeft | AnchorRight | AnchorTop,
     {744, 462},
     {10, 20, 130, 40},
     {10, 20, 130, 40}},
    {"top and bottom, right",
     {10, 20, 30, 40},
     AnchorTop | AnchorBottom | AnchorRight,
     {744, 462},
     {110, 20, 30, 90},
     {110, 20, 30, 90}},
    // (20 + 20) * 462 / 412 = 44.85 → 45, less 20.
    {"left only: centred down", {10, 20, 30, 40}, AnchorLeft, {744, 462}, {10, 25, 30, 40}, {10, 25, 30, 40}},
    {"neither, enlarged", {10, 20, 30, 40}, 0, {744, 462}, {14, 25, 30, 40}, {14, 25, 30, 40}},
    // (10 + 15) * 600 / 644 = 23.29 → 23, less 15; (20 + 20) * 400 / 412 = 38.83 → 39, less 20.
    {"neither, shrunk", {10, 20, 30, 40}, 0, {600, 400}, {8, 19, 30, 40}, {8, 19, 30, 40}},
    // "ТЕКСТ" over the text field: (256 + 23) * 744 / 644 = 322.32 → 322, less 23.
    {"text caption, enlarged", {256, 3, 46, 16}, AnchorTop, {744, 462}, {299, 3, 46, 16}, {299, 3, 46, 16}},
    // An odd length: the exact centre 283.5 * 702 / 644 = 309.03 gives 262.03 → 262;
    // the whole pixel 283 * 702 / 644 = 308.48 → 308 gives 261.
    {"odd length, the rules part", {236, 3, 95, 16}, AnchorTop, {702, 412}, {262, 3, 95, 16}, {261, 3, 95, 16}},
    {"odd length, the rules agree", {236, 3, 95, 16}, AnchorTop, {744, 412}, {280, 3, 95, 16}, {280, 3, 95, 16}},
};

// In the row where the rules agree, 283.5 * 744 / 644 = 327.52 less 47.5 gives 280.02, and 283 *
// 744 / 644 = 326.94 → 327 less 47 gives 280.
TEST(Anchored, KeepsAnchoredEdgesAndCentresInProportion) {
  for (const TCase& c : Cases) {
    EXPECT_EQ(Anchored(c.Designed, c.Anchors, DesignedClient, c.Parent, TCentre::Exact), c.Exact) << c.What;
    EXPECT_EQ(Anchored(c.Designed, c.Anchors, DesignedClient, c.Parent, TCentre::WholePixel), c.WholePixel) << c.What;
  }
}

TEST(Anchored, WorksOnScaledRectanglesAsOnDesignedOnes) {
  // At 144 dpi everything is half as large again: the designed client 966 x 618.
  const TRect field{12, 30, 780, 292};
  // 780 + (1066 - 966) = 880 and 292 + (700 - 618) = 374. The parentheses around TRect keep the
  // macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ(Anchored(field, All, {966, 618}, {1066, 700}, TCentre::WholePixel), (TRect{12, 30, 880, 374}));
}

// 7 * 3 / 2 = 10.5 gives 11 and -10.5 gives -11, whichever factor or divisor carries the sign.
TEST(MulDivRound, RoundsHalvesAwayFromZero) {
  // The last case needs a product wider than 32 bits: 100000 * 100000 is 10^10, though the
  // quotient fits an int.
  struct {
    int A, B, C, Result;
  } const cases[] = {{7, 3, 2, 11}, {-7, 3, 2, -11}, {7, -3, 2, -11}, {7, 3, -2, -11}, {-7, -3, 2, 11},
                     {1, 1, 3, 0},  {2, 1, 3, 1},    {-2, 1, 3, -1},  {0, -5, 3, 0},   {100000, 100000, 7, 1428571429}};
  for (const auto& c : cases) EXPECT_EQ(MulDivRound(c.A, c.B, c.C), c.Result) << c.A << " * " << c.B << " / " << c.C;
}

TEST(MainWindowControls, EachControlOnceInItsPlaceWithinTheClientArea) {
  std::set<std::string_view> names;
  const auto controls = MainWindowControls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const TDesignedControl& c = controls[i];
    EXPECT_EQ(static_cast<std::size_t>(c.Control), i) << c.Name;
    // Compares addresses: Designed must return the table's own entry, not an equal copy.
    EXPECT_EQ(&Designed(c.Control), &c) << c.Name;
    // Controls without a name may repeat; a name that is given must be unique, and insert reports
    // a duplicate through second.
    if (!c.Name.empty()) {
      EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
    }
    EXPECT_GE(c.Designed.Left, 0) << c.Name;
    EXPECT_GE(c.Designed.Top, 0) << c.Name;
    // A control may touch the right or bottom border, hence "at most".
    EXPECT_LE(c.Designed.Left + c.Designed.Width, DesignedClient.Width) << c.Name;
    EXPECT_LE(c.Designed.Top + c.Designed.Height, DesignedClient.Height) << c.Name;
  }
}

TEST(MainWindowControls, CommandLabelsStandInTheCommandPanelAndFollowItsRightEdge) {
  const TRect panel = Designed(TControl::CommandPanel).Designed;
  // Walks the enum from TextOpen to Close, so a control added between them must meet these rules
  // too, and reordering the enum changes what is checked.
  for (int i = static_cast<int>(TControl::TextOpen); i <= static_cast<int>(TControl::Close); ++i) {
    const TDesignedControl& c = Designed(static_cast<TControl>(i));
    EXPECT_FALSE(c.Caption.empty()) << c.Name;
    EXPECT_GE(c.Designed.Left, panel.Left) << c.Name;
    EXPECT_LE(c.Designed.Left + c.Designed.Width, panel.Left + panel.Width) << c.Name;
    // The text field's commands stay by its top, the code field's by the window's bottom.
    const bool upper = i <= static_cast<int>(TControl::TextClear);
    // An exact match: with no left anchor, a label moves with the right edge and keeps its width.
    EXPECT_EQ(c.Anchors, upper ? AnchorTop | AnchorRight : AnchorRight | AnchorBottom) << c.Name;
  }
}

// Captions are compared as stored, with the ampersand in "пока&зать".
TEST(MainWindowControls, TheDesignedLook) {
  struct {
    TControl Control;
    std::u16string_view Caption;
    int Color;
    bool Hinted;
  } const looks[] = {
      {TControl::Encrypt, u"шифровать", 0x000080, false}, {TControl::Decrypt, u"дешифровать", 0x000080, false},
      {TControl::Close, u"закрыть", 0xFF0000, false},     {TControl::TextOpen, u"открыть", NoColor, true},
      {TControl::CodeOpen, u"открыть", NoColor, true},    {TControl::StrongBox, u"Стойкий", NoColor, true},
      {TControl::CodeShow, u"пока&зать", NoColor, false}, {TControl::TextSave, u"сохранить", NoColor, false},
  };
  for (const auto& look : looks) {
    const TDesignedControl& c = Designed(look.Control);
    EXPECT_EQ(c.Caption, look.Caption) << c.Name;
    EXPECT_EQ(c.Color, look.Color) << c.Name;
    // Only the presence of a hint is checked, not its words.
    EXPECT_EQ(!c.Hint.empty(), look.Hinted) << c.Name;
  }
}

}  // namespace
}  // namespace lumetra::core
